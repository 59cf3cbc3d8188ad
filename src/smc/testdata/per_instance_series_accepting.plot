P 'Simulations (4)' 'time' 'value'\
D 'foreach (c : Child )( c.k)' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D 'n' l 0xff0800 42 0 0 0.0673656 0 0.0673656 1 0.548769 1 0.548769 2 1.18975 2 1.18975 3 1.2917 3 1.2917 4 1.48077 4 1.48077 5 1.85614 5 1.85614 6 2.01541 6 2.01541 7 2.02644 7 2.02644 8 2.09399 8 2.09399 9 3.79787 9 3.79787 10 4.11305 10 4.11305 11 4.42321 11 4.42321 12 4.86141 12 4.86141 13 5.89846 13 5.89846 14 5.92055 14 5.92055 15 7.49403 15 7.49403 16 7.6101 16 7.6104 17 7.6104 17 7.8702 17 7.8702 18 8.02555 18 8.02555 19 8.90722 19 8.90722 20 \
D '' l 0xff0800 41 0 0 0.213424 0 0.213424 1 0.734473 1 0.734473 2 1.26104 2 1.26104 3 1.32439 3 1.32439 4 2.32681 4 2.32681 5 2.54595 5 2.54595 6 3.55201 6 3.55201 7 3.72189 7 3.72189 8 5.1154 8 5.1154 9 5.46073 9 5.46073 10 5.97214 10 5.97214 11 6.39131 11 6.39131 12 7.17146 12 7.17146 13 7.41212 13 7.41212 14 7.49146 14 7.49146 15 8.60521 15 8.60521 16 8.79523 16 8.79523 17 8.87548 17 8.87548 18 9.12882 18 9.12882 19 9.21816 19 9.21816 20 \
D '' l 0xff0800 41 0 0 0.419431 0 0.419431 1 0.732588 1 0.732588 2 0.810446 2 0.810446 3 1.28704 3 1.28704 4 1.4137 4 1.4137 5 1.73428 5 1.73428 6 1.74956 6 1.74956 7 2.16185 7 2.16185 8 2.40884 8 2.40884 9 3.03565 9 3.03565 10 3.64611 10 3.64611 11 4.15551 11 4.15551 12 4.53873 12 4.53873 13 4.89506 13 4.89506 14 5.05842 14 5.05842 15 5.36965 15 5.36965 16 5.88312 16 5.88312 17 6.48036 17 6.48036 18 6.57298 18 6.57298 19 6.74262 19 6.74262 20 \
D '' l 0xff0700 41 0 0 0.957197 0 0.957197 1 1.7825 1 1.7825 2 2.27939 2 2.27939 3 2.63389 3 2.63389 4 2.98137 4 2.98137 5 3.30735 5 3.30735 6 3.52081 6 3.52081 7 3.89441 7 3.89441 8 4.17226 8 4.17226 9 4.17682 9 4.17682 10 4.49929 10 4.49929 11 5.70467 11 5.70467 12 6.12462 12 6.12462 13 6.16814 13 6.16814 14 6.51297 14 6.51297 15 7.79692 15 7.79692 16 8.02968 16 8.02968 17 8.3725 17 8.3725 18 8.71871 18 8.71871 19 9.74408 19 9.74408 20 \
D 'foreach (c : Child )( c.k)' l 0xff0f00 0 \
D '' l 0xff1000 0 \
D '' l 0xff0f00 0 \
D '' l 0xff1000 0 \
D 'foreach (c : Child )( c.k)' l 0xfe1700 0 \
D '' l 0xfe1600 0 \
D '' l 0xfe1700 0 \
D '' l 0xfe1700 0 \
D 'foreach (c : Child )( c.k)' l 0xfd1e00 0 \
D '' l 0xfd1e00 0 \
D '' l 0xfd1e00 0 \
D '' l 0xfd1e00 0 \
D 'foreach (c : Child )( c.k)' l 0xfc2600 0 \
D '' l 0xfc2500 0 \
D '' l 0xfc2500 0 \
D '' l 0xfc2500 0 \
D 'foreach (c : Child )( c.k)' l 0xfb2c00 0 \
D '' l 0xfb2d00 0 \
D '' l 0xfb2d00 0 \
D '' l 0xfb2d00 0 \
D 'foreach (c : Child )( c.k)' l 0xfa3400 0 \
D '' l 0xfa3400 0 \
D '' l 0xfa3400 0 \
D '' l 0xfa3400 0 \
D 'foreach (c : Child )( c.k)' l 0xf83b00 0 \
D '' l 0xf83b00 0 \
D '' l 0xf83b00 0 \
D '' l 0xf83b00 0 \
D 'foreach (c : Child )( c.k)' l 0xf64200 0 \
D '' l 0xf64200 0 \
D '' l 0xf64200 0 \
D '' l 0xf64200 0 \
D 'foreach (c : Child )( c.k)' l 0xf44900 0 \
D '' l 0xf44900 0 \
D '' l 0xf54800 0 \
D '' l 0xf44900 0 \
D 'foreach (c : Child )( c.k)' l 0xf24f00 0 \
D '' l 0xf24f00 0 \
D '' l 0xf34f00 0 \
D '' l 0xf24f00 0 \
D 'foreach (c : Child )( c.k)' l 0xf05600 0 \
D '' l 0xf05600 0 \
D '' l 0xf05500 0 \
D '' l 0xf05500 0 \
D 'foreach (c : Child )( c.k)' l 0xee5b00 0 \
D '' l 0xee5b00 0 \
D '' l 0xee5b00 0 \
D '' l 0xee5c00 0 \
D 'foreach (c : Child )( c.k)' l 0xeb6200 0 \
D '' l 0xec6200 0 \
D '' l 0xec6100 0 \
D '' l 0xeb6200 0 \
D 'foreach (c : Child )( c.k)' l 0xe96800 0 \
D '' l 0xe96800 0 \
D '' l 0xe96700 0 \
D '' l 0xe96700 0 \
D 'foreach (c : Child )( c.k)' l 0xe66d00 0 \
D '' l 0xe66e00 0 \
D '' l 0xe76d00 0 \
D '' l 0xe66e00 0 \
D 'foreach (c : Child )( c.k)' l 0xe47300 0 \
D '' l 0xe37300 0 \
D '' l 0xe37300 0 \
D '' l 0xe47300 0 \
D 'foreach (c : Child )( c.k)' l 0xe17800 0 \
D '' l 0xe17800 0 \
D '' l 0xe17900 0 \
D '' l 0xe17800 0 \
D 'foreach (c : Child )( c.k)' l 0xde7d00 0 \
D '' l 0xde7d00 0 \
D '' l 0xde7e00 0 \
D '' l 0xde7d00 0 \
D 'foreach (c : Child )( c.k)' l 0xdb8200 0 \
D '' l 0xdb8200 0 \
D '' l 0xdb8300 0 \
D '' l 0xdb8200 0 \
D 'foreach (c : Child )( c.k)' l 0xd88700 0 \
D '' l 0xd88700 0 \
D '' l 0xd88700 0 \
D '' l 0xd88700 0 \
D 'foreach (c : Child )( c.k)' l 0xd58c00 0 \
D '' l 0xd58c00 0 \
D '' l 0xd58c00 0 \
D '' l 0xd68b00 0 \
D 'foreach (c : Child )( c.k)' l 0xd39000 0 \
D '' l 0xd39000 0 \
D '' l 0xd29000 0 \
D '' l 0xd29000 0 \
D 'foreach (c : Child )( c.k)' l 0xd09400 0 \
D '' l 0xd09400 0 \
D '' l 0xd09400 0 \
D '' l 0xd09400 0 \
D 'foreach (c : Child )( c.k)' l 0xcd9800 0 \
D '' l 0xcd9800 0 \
D '' l 0xcd9800 0 \
D '' l 0xcd9800 0 \
D 'foreach (c : Child )( c.k)' l 0xca9c00 0 \
D '' l 0xca9c00 0 \
D '' l 0xca9c00 0 \
D '' l 0xca9c00 0 \
D 'foreach (c : Child )( c.k)' l 0xc7a000 0 \
D '' l 0xc7a000 0 \
D '' l 0xc7a000 0 \
D '' l 0xc7a000 0 \
D 'foreach (c : Child )( c.k)' l 0xc4a300 0 \
D '' l 0xc4a300 0 \
D '' l 0xc4a300 0 \
D '' l 0xc4a300 0 \
D 'foreach (c : Child )( c.k)' l 0xc1a700 0 \
D '' l 0xc1a600 0 \
D '' l 0xc1a600 0 \
D '' l 0xc1a600 0 \
D 'foreach (c : Child )( c.k)' l 0xbeaa00 0 \
D '' l 0xbeaa00 0 \
D '' l 0xbeaa00 0 \
D '' l 0xbeaa00 0 \
D 'foreach (c : Child )( c.k)' l 0xbcad00 0 \
D '' l 0xbcad00 0 \
D '' l 0xbcad00 0 \
D '' l 0xbcad00 0 \
D 'foreach (c : Child )( c.k)' l 0xb9b000 0 \
D '' l 0xb9b000 0 \
D '' l 0xb9b000 0 \
D '' l 0xb9b000 0 \
D 'foreach (c : Child )( c.k)' l 0xb6b300 0 \
D '' l 0xb6b200 0 \
D '' l 0xb6b300 0 \
D '' l 0xb6b200 0 \
D 'foreach (c : Child )( c.k)' l 0xb3b500 0 \
D '' l 0xb4b500 0 \
D '' l 0xb3b500 0 \
D '' l 0xb3b500 0 \
D 'foreach (c : Child )( c.k)' l 0xb1b800 0 \
D '' l 0xb1b800 0 \
D '' l 0xb1b800 0 \
D '' l 0xb1b800 0 \
D 'foreach (c : Child )( c.k)' l 0xaebb00 4 0.0673656 0 7.45968 0 7.45968 1 7.59514 1 \
D '' l 0xaebb00 0 \
D '' l 0xaebb00 0 \
D '' l 0xaeba00 0 \
D 'foreach (c : Child )( c.k)' l 0xabbd00 4 0.548769 0 1.42776 0 1.42776 1 1.74438 1 \
D '' l 0xabbe00 0 \
D '' l 0xabbd00 0 \
D '' l 0xaabe00 0 \
D 'foreach (c : Child )( c.k)' l 0xa7c000 4 1.18975 0 1.66125 0 1.66125 1 2.04975 1 \
D '' l 0xa8c000 0 \
D '' l 0xa8c000 0 \
D '' l 0xa7c000 0 \
D 'foreach (c : Child )( c.k)' l 0xa4c300 4 1.2917 0 1.29563 0 1.29563 1 2.16113 1 \
D '' l 0xa4c300 0 \
D '' l 0xa4c300 0 \
D '' l 0xa4c300 0 \
D 'foreach (c : Child )( c.k)' l 0xa1c600 4 1.48077 0 1.80265 0 1.80265 1 3.97775 1 \
D '' l 0xa1c600 0 \
D '' l 0xa1c600 0 \
D '' l 0xa1c600 0 \
D 'foreach (c : Child )( c.k)' l 0x9dc900 4 1.85614 0 3.30643 0 3.30643 1 3.76408 1 \
D '' l 0x9dc900 0 \
D '' l 0x9dc900 0 \
D '' l 0x9dc900 0 \
D 'foreach (c : Child )( c.k)' l 0x99cc00 4 2.01541 0 3.07868 0 3.07868 1 3.18114 1 \
D '' l 0x99cc00 0 \
D '' l 0x99cc00 0 \
D '' l 0x99cc00 0 \
D 'foreach (c : Child )( c.k)' l 0x95cf00 4 2.02644 0 3.08439 0 3.08439 1 3.24398 1 \
D '' l 0x96ce00 0 \
D '' l 0x96cf00 0 \
D '' l 0x96ce00 0 \
D 'foreach (c : Child )( c.k)' l 0x91d100 5 2.09399 0 3.07757 0 3.07868 1 3.07868 1 5.839 1 \
D '' l 0x91d100 0 \
D '' l 0x91d100 0 \
D '' l 0x91d200 0 \
D 'foreach (c : Child )( c.k)' l 0x8dd500 4 3.79787 0 6.1331 0 6.1331 1 6.24715 1 \
D '' l 0x8dd400 0 \
D '' l 0x8dd400 0 \
D '' l 0x8dd500 0 \
D 'foreach (c : Child )( c.k)' l 0x89d700 4 4.11305 0 7.85328 0 7.85328 1 8.53816 1 \
D '' l 0x88d700 0 \
D '' l 0x89d700 0 \
D '' l 0x89d700 0 \
D 'foreach (c : Child )( c.k)' l 0x84da00 4 4.42321 0 4.84808 0 4.84808 1 5.03264 1 \
D '' l 0x84da00 0 \
D '' l 0x84da00 0 \
D '' l 0x84da00 0 \
D 'foreach (c : Child )( c.k)' l 0x7fdd00 4 4.86141 0 5.76345 0 5.76345 1 5.87952 1 \
D '' l 0x7fdd00 0 \
D '' l 0x7fdd00 0 \
D '' l 0x7fdd00 0 \
D 'foreach (c : Child )( c.k)' l 0x7ae000 4 5.89846 0 8.14931 0 8.14931 1 8.3046 1 \
D '' l 0x7ae000 0 \
D '' l 0x7ae000 0 \
D '' l 0x7ae000 0 \
D 'foreach (c : Child )( c.k)' l 0x75e300 4 5.92055 0 6.09242 0 6.09242 1 6.10843 1 \
D '' l 0x75e300 0 \
D '' l 0x75e200 0 \
D '' l 0x75e300 0 \
D 'foreach (c : Child )( c.k)' l 0x70e500 4 7.49403 0 7.49922 0 7.49922 1 7.6104 1 \
D '' l 0x6fe500 0 \
D '' l 0x6fe600 0 \
D '' l 0x6fe600 0 \
D 'foreach (c : Child )( c.k)' l 0x6ae800 3 7.6101 0 8.90722 0 8.90722 0 \
D '' l 0x69e800 0 \
D '' l 0x69e800 0 \
D '' l 0x6ae800 0 \
D 'foreach (c : Child )( c.k)' l 0x64ea00 5 7.8702 0 7.92691 0 7.92691 1 8.90722 1 8.90722 1 \
D '' l 0x63eb00 0 \
D '' l 0x63eb00 0 \
D '' l 0x64eb00 0 \
D 'foreach (c : Child )( c.k)' l 0x5eed00 4 8.02555 0 8.34656 0 8.34656 1 8.4434 1 \
D '' l 0x5eed00 0 \
D '' l 0x5ded00 0 \
D '' l 0x5ded00 0 \
D 'foreach (c : Child )( c.k)' l 0x57f000 1 8.90722 0 \
D '' l 0x58ef00 0 \
D '' l 0x57f000 0 \
D '' l 0x57f000 0 \
D 'foreach (c : Child )( c.k)' l 0x51f200 0 \
D '' l 0x51f200 4 0.213424 0 0.335559 0 0.335559 1 0.430615 1 \
D '' l 0x51f200 0 \
D '' l 0x51f200 0 \
D 'foreach (c : Child )( c.k)' l 0x4bf400 0 \
D '' l 0x4bf400 4 0.734473 0 4.64178 0 4.64178 1 6.00069 1 \
D '' l 0x4af400 0 \
D '' l 0x4bf400 0 \
D 'foreach (c : Child )( c.k)' l 0x44f600 0 \
D '' l 0x44f600 4 1.26104 0 3.08791 0 3.08791 1 3.55037 1 \
D '' l 0x44f600 0 \
D '' l 0x44f600 0 \
D 'foreach (c : Child )( c.k)' l 0x3df800 0 \
D '' l 0x3ef700 4 1.32439 0 1.79861 0 1.79861 1 3.35572 1 \
D '' l 0x3df800 0 \
D '' l 0x3df800 0 \
D 'foreach (c : Child )( c.k)' l 0x37f900 0 \
D '' l 0x36f900 4 2.32681 0 3.44277 0 3.44277 1 4.74534 1 \
D '' l 0x36f900 0 \
D '' l 0x37f900 0 \
D 'foreach (c : Child )( c.k)' l 0x2ffb00 0 \
D '' l 0x2ffb00 4 2.54595 0 3.69046 0 3.69046 1 4.23048 1 \
D '' l 0x2ffb00 0 \
D '' l 0x2efb00 0 \
D 'foreach (c : Child )( c.k)' l 0x28fc00 0 \
D '' l 0x28fc00 4 3.55201 0 4.21732 0 4.21732 1 5.04256 1 \
D '' l 0x28fc00 0 \
D '' l 0x28fc00 0 \
D 'foreach (c : Child )( c.k)' l 0x21fd00 0 \
D '' l 0x20fd00 4 3.72189 0 4.16117 0 4.16117 1 4.70676 1 \
D '' l 0x20fd00 0 \
D '' l 0x21fd00 0 \
D 'foreach (c : Child )( c.k)' l 0x19fe00 0 \
D '' l 0x19fe00 4 5.1154 0 5.59025 0 5.59025 1 6.48381 1 \
D '' l 0x19fe00 0 \
D '' l 0x1afe00 0 \
D 'foreach (c : Child )( c.k)' l 0x12fe00 0 \
D '' l 0x12fe00 4 5.46073 0 6.53024 0 6.53024 1 7.25898 1 \
D '' l 0x12fe00 0 \
D '' l 0x11fe00 0 \
D 'foreach (c : Child )( c.k)' l 0x0aff00 0 \
D '' l 0x0aff00 4 5.97214 0 7.04068 0 7.04068 1 8.59698 1 \
D '' l 0x0aff00 0 \
D '' l 0x0aff00 0 \
D 'foreach (c : Child )( c.k)' l 0x03ff00 0 \
D '' l 0x02ff00 5 6.39131 0 8.6007 0 8.6007 1 9.21816 1 9.21816 1 \
D '' l 0x03ff00 0 \
D '' l 0x03ff00 0 \
D 'foreach (c : Child )( c.k)' l 0x00ff05 0 \
D '' l 0x00ff06 4 7.17146 0 8.10169 0 8.10169 1 8.80067 1 \
D '' l 0x00ff05 0 \
D '' l 0x00ff06 0 \
D 'foreach (c : Child )( c.k)' l 0x00ff0d 0 \
D '' l 0x00ff0c 5 7.41212 0 7.58668 0 7.58668 1 9.21816 1 9.21816 1 \
D '' l 0x00ff0d 0 \
D '' l 0x00ff0d 0 \
D 'foreach (c : Child )( c.k)' l 0x00fe14 0 \
D '' l 0x00fe14 5 7.49146 0 8.35168 0 8.35168 1 9.21816 1 9.21816 1 \
D '' l 0x00fe14 0 \
D '' l 0x00fe14 0 \
D 'foreach (c : Child )( c.k)' l 0x00fd1c 0 \
D '' l 0x00fd1c 5 8.60521 0 8.61031 0 8.61031 1 9.21816 1 9.21816 1 \
D '' l 0x00fe1b 0 \
D '' l 0x00fe1b 0 \
D 'foreach (c : Child )( c.k)' l 0x00fd23 0 \
D '' l 0x00fd23 5 8.79523 0 8.85379 0 8.85379 1 9.21816 1 9.21816 1 \
D '' l 0x00fd23 0 \
D '' l 0x00fd23 0 \
D 'foreach (c : Child )( c.k)' l 0x00fb2a 0 \
D '' l 0x00fb2b 3 8.87548 0 9.21816 0 9.21816 0 \
D '' l 0x00fb2a 0 \
D '' l 0x00fb2a 0 \
D 'foreach (c : Child )( c.k)' l 0x00fa31 0 \
D '' l 0x00fa31 3 9.12882 0 9.21816 0 9.21816 0 \
D '' l 0x00fa31 0 \
D '' l 0x00fa31 0 \
D 'foreach (c : Child )( c.k)' l 0x00f939 0 \
D '' l 0x00f938 1 9.21816 0 \
D '' l 0x00f938 0 \
D '' l 0x00f839 0 \
D 'foreach (c : Child )( c.k)' l 0x00f740 0 \
D '' l 0x00f740 0 \
D '' l 0x00f73f 4 0.419431 0 0.570477 0 0.570477 1 4.83382 1 \
D '' l 0x00f740 0 \
D 'foreach (c : Child )( c.k)' l 0x00f546 0 \
D '' l 0x00f547 0 \
D '' l 0x00f546 4 0.732588 0 1.55129 0 1.55129 1 1.94373 1 \
D '' l 0x00f546 0 \
D 'foreach (c : Child )( c.k)' l 0x00f34d 0 \
D '' l 0x00f34d 0 \
D '' l 0x00f34d 4 0.810446 0 2.35151 0 2.35151 1 3.26702 1 \
D '' l 0x00f34d 0 \
D 'foreach (c : Child )( c.k)' l 0x00f153 0 \
D '' l 0x00f153 0 \
D '' l 0x00f153 4 1.28704 0 3.40171 0 3.40171 1 4.18414 1 \
D '' l 0x00f154 0 \
D 'foreach (c : Child )( c.k)' l 0x00ef5a 0 \
D '' l 0x00ef5a 0 \
D '' l 0x00ef59 4 1.4137 0 1.67293 0 1.67293 1 1.92818 1 \
D '' l 0x00ef5a 0 \
D 'foreach (c : Child )( c.k)' l 0x00ec60 0 \
D '' l 0x00ec60 0 \
D '' l 0x00ec60 4 1.73428 0 2.40407 0 2.40407 1 3.41644 1 \
D '' l 0x00ec60 0 \
D 'foreach (c : Child )( c.k)' l 0x00ea66 0 \
D '' l 0x00ea66 0 \
D '' l 0x00ea65 4 1.74956 0 1.77345 0 1.77345 1 2.83554 1 \
D '' l 0x00ea66 0 \
D 'foreach (c : Child )( c.k)' l 0x00e76c 0 \
D '' l 0x00e76c 0 \
D '' l 0x00e76b 4 2.16185 0 2.18728 0 2.18728 1 2.30855 1 \
D '' l 0x00e76c 0 \
D 'foreach (c : Child )( c.k)' l 0x00e571 0 \
D '' l 0x00e571 0 \
D '' l 0x00e571 4 2.40884 0 2.86197 0 2.86197 1 4.11306 1 \
D '' l 0x00e571 0 \
D 'foreach (c : Child )( c.k)' l 0x00e277 0 \
D '' l 0x00e276 0 \
D '' l 0x00e277 4 3.03565 0 3.30484 0 3.30484 1 3.31883 1 \
D '' l 0x00e276 0 \
D 'foreach (c : Child )( c.k)' l 0x00df7b 0 \
D '' l 0x00df7c 0 \
D '' l 0x00df7c 4 3.64611 0 4.38804 0 4.38804 1 4.71217 1 \
D '' l 0x00df7c 0 \
D 'foreach (c : Child )( c.k)' l 0x00dc81 0 \
D '' l 0x00dc81 0 \
D '' l 0x00dc81 4 4.15551 0 5.01655 0 5.01655 1 5.11633 1 \
D '' l 0x00dc81 0 \
D 'foreach (c : Child )( c.k)' l 0x00d986 0 \
D '' l 0x00d986 0 \
D '' l 0x00d986 4 4.53873 0 5.30575 0 5.30575 1 5.35839 1 \
D '' l 0x00d985 0 \
D 'foreach (c : Child )( c.k)' l 0x00d68a 0 \
D '' l 0x00d78a 0 \
D '' l 0x00d68a 4 4.89506 0 5.55554 0 5.55554 1 5.61218 1 \
D '' l 0x00d68a 0 \
D 'foreach (c : Child )( c.k)' l 0x00d38f 0 \
D '' l 0x00d48e 0 \
D '' l 0x00d38f 5 5.05842 0 6.09869 0 6.09869 1 6.74262 1 6.74262 1 \
D '' l 0x00d38f 0 \
D 'foreach (c : Child )( c.k)' l 0x00d193 0 \
D '' l 0x00d193 0 \
D '' l 0x00d093 4 5.36965 0 5.96333 0 5.96333 1 6.42704 1 \
D '' l 0x00d193 0 \
D 'foreach (c : Child )( c.k)' l 0x00ce97 0 \
D '' l 0x00ce97 0 \
D '' l 0x00ce97 4 5.88312 0 6.25184 0 6.25184 1 6.66971 1 \
D '' l 0x00ce96 0 \
D 'foreach (c : Child )( c.k)' l 0x00cb9a 0 \
D '' l 0x00cb9b 0 \
D '' l 0x00cb9b 3 6.48036 0 6.74262 0 6.74262 0 \
D '' l 0x00cb9b 0 \
D 'foreach (c : Child )( c.k)' l 0x00c89e 0 \
D '' l 0x00c89e 0 \
D '' l 0x00c89e 3 6.57298 0 6.74262 0 6.74262 0 \
D '' l 0x00c89e 0 \
D 'foreach (c : Child )( c.k)' l 0x00c5a2 0 \
D '' l 0x00c5a2 0 \
D '' l 0x00c5a2 1 6.74262 0 \
D '' l 0x00c5a2 0 \
D 'foreach (c : Child )( c.k)' l 0x00c2a5 0 \
D '' l 0x00c2a5 0 \
D '' l 0x00c2a5 0 \
D '' l 0x00c2a6 0 \
D 'foreach (c : Child )( c.k)' l 0x00bfa9 0 \
D '' l 0x00bfa9 0 \
D '' l 0x00bfa9 0 \
D '' l 0x00bfa9 0 \
D 'foreach (c : Child )( c.k)' l 0x00bdac 0 \
D '' l 0x00bcac 0 \
D '' l 0x00bcac 0 \
D '' l 0x00bdac 0 \
D 'foreach (c : Child )( c.k)' l 0x00baaf 0 \
D '' l 0x00baaf 0 \
D '' l 0x00baaf 0 \
D '' l 0x00baae 0 \
D 'foreach (c : Child )( c.k)' l 0x00b7b1 0 \
D '' l 0x00b7b1 0 \
D '' l 0x00b7b2 0 \
D '' l 0x00b7b2 0 \
D 'foreach (c : Child )( c.k)' l 0x00b4b4 0 \
D '' l 0x00b4b4 0 \
D '' l 0x00b4b4 0 \
D '' l 0x00b4b4 0 \
D 'foreach (c : Child )( c.k)' l 0x00b1b7 0 \
D '' l 0x00b1b7 0 \
D '' l 0x00b2b7 0 \
D '' l 0x00b2b7 0 \
D 'foreach (c : Child )( c.k)' l 0x00afba 0 \
D '' l 0x00afba 0 \
D '' l 0x00afba 0 \
D '' l 0x00aeba 0 \
D 'foreach (c : Child )( c.k)' l 0x00acbd 0 \
D '' l 0x00acbc 0 \
D '' l 0x00acbc 0 \
D '' l 0x00acbd 0 \
D 'foreach (c : Child )( c.k)' l 0x00a9bf 0 \
D '' l 0x00a9bf 0 \
D '' l 0x00a9bf 0 \
D '' l 0x00a9bf 0 \
D 'foreach (c : Child )( c.k)' l 0x00a5c2 0 \
D '' l 0x00a5c2 0 \
D '' l 0x00a5c2 0 \
D '' l 0x00a6c2 0 \
D 'foreach (c : Child )( c.k)' l 0x00a2c5 0 \
D '' l 0x00a2c5 0 \
D '' l 0x00a2c5 0 \
D '' l 0x00a2c5 0 \
D 'foreach (c : Child )( c.k)' l 0x009ec8 0 \
D '' l 0x009ec8 0 \
D '' l 0x009ec8 0 \
D '' l 0x009ec8 0 \
D 'foreach (c : Child )( c.k)' l 0x009acb 0 \
D '' l 0x009bcb 0 \
D '' l 0x009bcb 0 \
D '' l 0x009bcb 0 \
D 'foreach (c : Child )( c.k)' l 0x0097ce 0 \
D '' l 0x0097ce 0 \
D '' l 0x0097ce 0 \
D '' l 0x0096ce 0 \
D 'foreach (c : Child )( c.k)' l 0x0093d1 0 \
D '' l 0x0093d1 0 \
D '' l 0x0093d0 0 \
D '' l 0x0093d1 0 \
D 'foreach (c : Child )( c.k)' l 0x008fd3 0 \
D '' l 0x008ed4 0 \
D '' l 0x008fd3 0 \
D '' l 0x008fd3 0 \
D 'foreach (c : Child )( c.k)' l 0x008ad6 0 \
D '' l 0x008ad7 0 \
D '' l 0x008ad6 0 \
D '' l 0x008ad6 0 \
D 'foreach (c : Child )( c.k)' l 0x0086d9 0 \
D '' l 0x0086d9 0 \
D '' l 0x0086d9 0 \
D '' l 0x0085d9 0 \
D 'foreach (c : Child )( c.k)' l 0x0081dc 0 \
D '' l 0x0081dc 0 \
D '' l 0x0081dc 0 \
D '' l 0x0081dc 0 \
D 'foreach (c : Child )( c.k)' l 0x007bdf 0 \
D '' l 0x007cdf 0 \
D '' l 0x007cdf 0 \
D '' l 0x007cdf 0 \
D 'foreach (c : Child )( c.k)' l 0x0077e2 0 \
D '' l 0x0076e2 0 \
D '' l 0x0077e2 0 \
D '' l 0x0076e2 0 \
D 'foreach (c : Child )( c.k)' l 0x0071e5 0 \
D '' l 0x0071e5 0 \
D '' l 0x0071e5 0 \
D '' l 0x0071e5 0 \
D 'foreach (c : Child )( c.k)' l 0x006ce7 0 \
D '' l 0x006ce7 0 \
D '' l 0x006be7 0 \
D '' l 0x006ce7 0 \
D 'foreach (c : Child )( c.k)' l 0x0066ea 0 \
D '' l 0x0066ea 0 \
D '' l 0x0065ea 0 \
D '' l 0x0066ea 0 \
D 'foreach (c : Child )( c.k)' l 0x0060ec 0 \
D '' l 0x0060ec 0 \
D '' l 0x0060ec 0 \
D '' l 0x0060ec 0 \
D 'foreach (c : Child )( c.k)' l 0x005aef 0 \
D '' l 0x005aef 0 \
D '' l 0x0059ef 0 \
D '' l 0x005aef 0 \
D 'foreach (c : Child )( c.k)' l 0x0053f1 0 \
D '' l 0x0053f1 0 \
D '' l 0x0053f1 0 \
D '' l 0x0054f1 0 \
D 'foreach (c : Child )( c.k)' l 0x004df3 0 \
D '' l 0x004df3 0 \
D '' l 0x004df3 0 \
D '' l 0x004df3 0 \
D 'foreach (c : Child )( c.k)' l 0x0046f5 0 \
D '' l 0x0047f5 0 \
D '' l 0x0046f5 0 \
D '' l 0x0046f5 0 \
D 'foreach (c : Child )( c.k)' l 0x0040f7 0 \
D '' l 0x0040f7 0 \
D '' l 0x003ff7 0 \
D '' l 0x0040f7 0 \
D 'foreach (c : Child )( c.k)' l 0x0039f9 0 \
D '' l 0x0038f9 0 \
D '' l 0x0038f9 0 \
D '' l 0x0039f8 0 \
D 'foreach (c : Child )( c.k)' l 0x0031fa 0 \
D '' l 0x0031fa 0 \
D '' l 0x0031fa 0 \
D '' l 0x0031fa 0 \
D 'foreach (c : Child )( c.k)' l 0x002afb 0 \
D '' l 0x002bfb 0 \
D '' l 0x002afb 0 \
D '' l 0x002afb 0 \
D 'foreach (c : Child )( c.k)' l 0x0023fd 0 \
D '' l 0x0023fd 0 \
D '' l 0x0023fd 0 \
D '' l 0x0023fd 0 \
D 'foreach (c : Child )( c.k)' l 0x001cfd 0 \
D '' l 0x001cfd 0 \
D '' l 0x001bfe 0 \
D '' l 0x001bfe 0 \
D 'foreach (c : Child )( c.k)' l 0x0014fe 0 \
D '' l 0x0014fe 0 \
D '' l 0x0014fe 0 \
D '' l 0x0014fe 0 \
D 'foreach (c : Child )( c.k)' l 0x000dff 0 \
D '' l 0x000cff 0 \
D '' l 0x000dff 0 \
D '' l 0x000dff 0 \
D 'foreach (c : Child )( c.k)' l 0x0005ff 0 \
D '' l 0x0006ff 0 \
D '' l 0x0005ff 0 \
D '' l 0x0006ff 0 \
D 'foreach (c : Child )( c.k)' l 0x0300ff 0 \
D '' l 0x0200ff 0 \
D '' l 0x0300ff 0 \
D '' l 0x0300ff 0 \
D 'foreach (c : Child )( c.k)' l 0x0a00ff 0 \
D '' l 0x0a00ff 0 \
D '' l 0x0a00ff 0 \
D '' l 0x0a00ff 0 \
D 'foreach (c : Child )( c.k)' l 0x1200fe 0 \
D '' l 0x1200fe 0 \
D '' l 0x1200fe 0 \
D '' l 0x1100fe 0 \
D 'foreach (c : Child )( c.k)' l 0x1900fe 0 \
D '' l 0x1900fe 0 \
D '' l 0x1900fe 0 \
D '' l 0x1a00fe 0 \
D 'foreach (c : Child )( c.k)' l 0x2100fd 0 \
D '' l 0x2000fd 0 \
D '' l 0x2000fd 0 \
D '' l 0x2100fd 0 \
D 'foreach (c : Child )( c.k)' l 0x2800fc 0 \
D '' l 0x2800fc 0 \
D '' l 0x2800fc 0 \
D '' l 0x2800fc 0 \
D 'foreach (c : Child )( c.k)' l 0x2f00fb 0 \
D '' l 0x2f00fb 0 \
D '' l 0x2f00fb 0 \
D '' l 0x2e00fb 0 \
D 'foreach (c : Child )( c.k)' l 0x3700f9 0 \
D '' l 0x3600f9 0 \
D '' l 0x3600f9 0 \
D '' l 0x3700f9 0 \
D 'foreach (c : Child )( c.k)' l 0x3d00f8 0 \
D '' l 0x3e00f7 0 \
D '' l 0x3d00f8 0 \
D '' l 0x3d00f8 0 \
D 'foreach (c : Child )( c.k)' l 0x4400f6 0 \
D '' l 0x4400f6 0 \
D '' l 0x4400f6 0 \
D '' l 0x4400f6 0 \
D 'foreach (c : Child )( c.k)' l 0x4b00f4 0 \
D '' l 0x4b00f4 0 \
D '' l 0x4a00f4 0 \
D '' l 0x4b00f4 0 \
D 'foreach (c : Child )( c.k)' l 0x5100f2 0 \
D '' l 0x5100f2 0 \
D '' l 0x5100f2 0 \
D '' l 0x5100f2 0 \
D 'foreach (c : Child )( c.k)' l 0x5700f0 0 \
D '' l 0x5800ef 0 \
D '' l 0x5700f0 0 \
D '' l 0x5700f0 0 \
D 'foreach (c : Child )( c.k)' l 0x5e00ed 0 \
D '' l 0x5e00ed 0 \
D '' l 0x5d00ed 0 \
D '' l 0x5d00ed 0 \
D 'foreach (c : Child )( c.k)' l 0x6400ea 0 \
D '' l 0x6300eb 0 \
D '' l 0x6300eb 0 \
D '' l 0x6400eb 0 \
D 'foreach (c : Child )( c.k)' l 0x6a00e8 0 \
D '' l 0x6900e8 0 \
D '' l 0x6900e8 0 \
D '' l 0x6a00e8 0 \
D 'foreach (c : Child )( c.k)' l 0x7000e5 0 \
D '' l 0x6f00e5 0 \
D '' l 0x6f00e6 0 \
D '' l 0x6f00e6 0 \
D 'foreach (c : Child )( c.k)' l 0x7500e3 0 \
D '' l 0x7500e3 0 \
D '' l 0x7500e2 0 \
D '' l 0x7500e3 0 \
D 'foreach (c : Child )( c.k)' l 0x7a00e0 0 \
D '' l 0x7a00e0 0 \
D '' l 0x7a00e0 0 \
D '' l 0x7a00e0 0 \
D 'foreach (c : Child )( c.k)' l 0x7f00dd 0 \
D '' l 0x7f00dd 0 \
D '' l 0x7f00dd 0 \
D '' l 0x7f00dd 0 \
D 'foreach (c : Child )( c.k)' l 0x8400da 0 \
D '' l 0x8400da 0 \
D '' l 0x8400da 0 \
D '' l 0x8400da 0 \
D 'foreach (c : Child )( c.k)' l 0x8900d7 0 \
D '' l 0x8800d7 0 \
D '' l 0x8900d7 0 \
D '' l 0x8900d7 0 \
D 'foreach (c : Child )( c.k)' l 0x8d00d5 0 \
D '' l 0x8d00d4 0 \
D '' l 0x8d00d4 0 \
D '' l 0x8d00d5 0 \
D 'foreach (c : Child )( c.k)' l 0x9100d1 0 \
D '' l 0x9100d1 0 \
D '' l 0x9100d1 0 \
D '' l 0x9100d2 0 \
D 'foreach (c : Child )( c.k)' l 0x9500cf 0 \
D '' l 0x9600ce 0 \
D '' l 0x9600cf 0 \
D '' l 0x9600ce 0 \
D 'foreach (c : Child )( c.k)' l 0x9900cc 0 \
D '' l 0x9900cc 0 \
D '' l 0x9900cc 0 \
D '' l 0x9900cc 0 \
D 'foreach (c : Child )( c.k)' l 0x9d00c9 0 \
D '' l 0x9d00c9 0 \
D '' l 0x9d00c9 0 \
D '' l 0x9d00c9 0 \
D 'foreach (c : Child )( c.k)' l 0xa100c6 0 \
D '' l 0xa100c6 0 \
D '' l 0xa100c6 0 \
D '' l 0xa100c6 0 \
D 'foreach (c : Child )( c.k)' l 0xa400c3 0 \
D '' l 0xa400c3 0 \
D '' l 0xa400c3 0 \
D '' l 0xa400c3 0 \
D 'foreach (c : Child )( c.k)' l 0xa700c0 0 \
D '' l 0xa800c0 0 \
D '' l 0xa800c0 0 \
D '' l 0xa700c0 0 \
D 'foreach (c : Child )( c.k)' l 0xab00bd 0 \
D '' l 0xab00be 0 \
D '' l 0xab00bd 0 \
D '' l 0xaa00be 0 \
D 'foreach (c : Child )( c.k)' l 0xae00bb 0 \
D '' l 0xae00bb 0 \
D '' l 0xae00bb 0 \
D '' l 0xae00ba 0 \
D 'foreach (c : Child )( c.k)' l 0xb100b8 0 \
D '' l 0xb100b8 0 \
D '' l 0xb100b8 0 \
D '' l 0xb100b8 0 \
D 'foreach (c : Child )( c.k)' l 0xb300b5 0 \
D '' l 0xb400b5 0 \
D '' l 0xb300b5 0 \
D '' l 0xb300b5 0 \
D 'foreach (c : Child )( c.k)' l 0xb600b3 0 \
D '' l 0xb600b2 0 \
D '' l 0xb600b3 0 \
D '' l 0xb600b2 0 \
D 'foreach (c : Child )( c.k)' l 0xb900b0 0 \
D '' l 0xb900b0 0 \
D '' l 0xb900b0 0 \
D '' l 0xb900b0 0 \
D 'foreach (c : Child )( c.k)' l 0xbc00ad 0 \
D '' l 0xbc00ad 0 \
D '' l 0xbc00ad 0 \
D '' l 0xbc00ad 0 \
D 'foreach (c : Child )( c.k)' l 0xbe00aa 0 \
D '' l 0xbe00aa 0 \
D '' l 0xbe00aa 0 \
D '' l 0xbe00aa 0 \
D 'foreach (c : Child )( c.k)' l 0xc100a7 0 \
D '' l 0xc100a6 0 \
D '' l 0xc100a6 0 \
D '' l 0xc100a6 0 \
D 'foreach (c : Child )( c.k)' l 0xc400a3 0 \
D '' l 0xc400a3 0 \
D '' l 0xc400a3 0 \
D '' l 0xc400a3 0 \
D 'foreach (c : Child )( c.k)' l 0xc700a0 0 \
D '' l 0xc700a0 0 \
D '' l 0xc700a0 0 \
D '' l 0xc700a0 0 \
D 'foreach (c : Child )( c.k)' l 0xca009c 0 \
D '' l 0xca009c 0 \
D '' l 0xca009c 0 \
D '' l 0xca009c 0 \
D 'foreach (c : Child )( c.k)' l 0xcd0098 0 \
D '' l 0xcd0098 0 \
D '' l 0xcd0098 0 \
D '' l 0xcd0098 0 \
D 'foreach (c : Child )( c.k)' l 0xd00094 0 \
D '' l 0xd00094 0 \
D '' l 0xd00094 0 \
D '' l 0xd00094 0 \
D 'foreach (c : Child )( c.k)' l 0xd30090 0 \
D '' l 0xd30090 0 \
D '' l 0xd20090 0 \
D '' l 0xd20090 0 \
D 'foreach (c : Child )( c.k)' l 0xd5008c 0 \
D '' l 0xd5008c 0 \
D '' l 0xd5008c 0 \
D '' l 0xd6008b 0 \
D 'foreach (c : Child )( c.k)' l 0xd80087 0 \
D '' l 0xd80087 0 \
D '' l 0xd80087 0 \
D '' l 0xd80087 0 \
D 'foreach (c : Child )( c.k)' l 0xdb0082 0 \
D '' l 0xdb0082 0 \
D '' l 0xdb0083 0 \
D '' l 0xdb0082 4 0.957197 0 1.02756 0 1.02756 1 1.92251 1 \
D 'foreach (c : Child )( c.k)' l 0xde007d 0 \
D '' l 0xde007d 0 \
D '' l 0xde007e 0 \
D '' l 0xde007d 4 1.7825 0 2.72002 0 2.72002 1 6.23796 1 \
D 'foreach (c : Child )( c.k)' l 0xe10078 0 \
D '' l 0xe10078 0 \
D '' l 0xe10079 0 \
D '' l 0xe10078 4 2.27939 0 2.74746 0 2.74746 1 3.2009 1 \
D 'foreach (c : Child )( c.k)' l 0xe40073 0 \
D '' l 0xe30073 0 \
D '' l 0xe30073 0 \
D '' l 0xe40073 4 2.63389 0 2.97319 0 2.97319 1 3.73969 1 \
D 'foreach (c : Child )( c.k)' l 0xe6006d 0 \
D '' l 0xe6006e 0 \
D '' l 0xe7006d 0 \
D '' l 0xe6006e 4 2.98137 0 3.25533 0 3.25533 1 3.35833 1 \
D 'foreach (c : Child )( c.k)' l 0xe90068 0 \
D '' l 0xe90068 0 \
D '' l 0xe90067 0 \
D '' l 0xe90067 4 3.30735 0 3.7055 0 3.7055 1 8.96127 1 \
D 'foreach (c : Child )( c.k)' l 0xeb0062 0 \
D '' l 0xec0062 0 \
D '' l 0xec0061 0 \
D '' l 0xeb0062 4 3.52081 0 3.79056 0 3.79056 1 4.12668 1 \
D 'foreach (c : Child )( c.k)' l 0xee005b 0 \
D '' l 0xee005b 0 \
D '' l 0xee005b 0 \
D '' l 0xee005c 4 3.89441 0 4.75817 0 4.75817 1 7.16905 1 \
D 'foreach (c : Child )( c.k)' l 0xf00056 0 \
D '' l 0xf00056 0 \
D '' l 0xf00055 0 \
D '' l 0xf00055 4 4.17226 0 4.23539 0 4.23539 1 7.95463 1 \
D 'foreach (c : Child )( c.k)' l 0xf2004f 0 \
D '' l 0xf2004f 0 \
D '' l 0xf3004f 0 \
D '' l 0xf2004f 4 4.17682 0 4.58845 0 4.58845 1 6.50087 1 \
D 'foreach (c : Child )( c.k)' l 0xf40049 0 \
D '' l 0xf40049 0 \
D '' l 0xf50048 0 \
D '' l 0xf40049 4 4.49929 0 4.58339 0 4.58339 1 5.32395 1 \
D 'foreach (c : Child )( c.k)' l 0xf60042 0 \
D '' l 0xf60042 0 \
D '' l 0xf60042 0 \
D '' l 0xf60042 4 5.70467 0 5.78954 0 5.78954 1 6.16207 1 \
D 'foreach (c : Child )( c.k)' l 0xf8003b 0 \
D '' l 0xf8003b 0 \
D '' l 0xf8003b 0 \
D '' l 0xf8003b 4 6.12462 0 7.11984 0 7.11984 1 7.47324 1 \
D 'foreach (c : Child )( c.k)' l 0xfa0034 0 \
D '' l 0xfa0034 0 \
D '' l 0xfa0034 0 \
D '' l 0xfa0034 4 6.16814 0 6.61474 0 6.61474 1 8.80669 1 \
D 'foreach (c : Child )( c.k)' l 0xfb002c 0 \
D '' l 0xfb002d 0 \
D '' l 0xfb002d 0 \
D '' l 0xfb002d 4 6.51297 0 6.54348 0 6.54348 1 8.17002 1 \
D 'foreach (c : Child )( c.k)' l 0xfc0026 0 \
D '' l 0xfc0025 0 \
D '' l 0xfc0025 0 \
D '' l 0xfc0025 4 7.79692 0 8.39672 0 8.39672 1 9.22278 1 \
D 'foreach (c : Child )( c.k)' l 0xfd001e 0 \
D '' l 0xfd001e 0 \
D '' l 0xfd001e 0 \
D '' l 0xfd001e 5 8.02968 0 8.21961 0 8.21961 1 9.74408 1 9.74408 1 \
D 'foreach (c : Child )( c.k)' l 0xfe0017 0 \
D '' l 0xfe0016 0 \
D '' l 0xfe0017 0 \
D '' l 0xfe0017 3 8.3725 0 9.74408 0 9.74408 0 \
D 'foreach (c : Child )( c.k)' l 0xff000f 0 \
D '' l 0xff0010 0 \
D '' l 0xff000f 0 \
D '' l 0xff0010 3 8.71871 0 9.74408 0 9.74408 0 \
D 'foreach (c : Child )( c.k)' l 0xff0008 0 \
D '' l 0xff0008 0 \
D '' l 0xff0008 0 \
D '' l 0xff0007 1 9.74408 0 \
