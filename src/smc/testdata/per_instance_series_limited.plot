P 'Simulations (3)' 'time' 'value'\
D 'n' l 0xff0000 43 0 0 0.237109 0 0.237109 1 0.765307 1 0.765307 2 2.85943 2 2.85943 3 3.15119 3 3.15119 4 3.65708 4 3.65872 6 3.8286 6 3.8286 7 4.54586 7 4.54586 8 4.75151 8 4.75151 9 5.8803 9 5.8803 10 6.31921 10 6.31921 11 7.00772 11 7.00772 12 7.1385 12 7.1385 13 7.25235 13 7.25235 14 7.30667 14 7.30667 15 8.00149 15 8.00149 16 8.52023 16 8.52023 17 8.65731 17 8.65731 18 8.93969 18 8.93969 19 9.27032 19 9.27032 20 9.82897 20 9.82897 21 9.96051 21 9.96051 22 \
D '' l 0xff0000 45 0 0 1.01572 0 1.01572 1 1.37495 1 1.37495 2 1.61255 2 1.61255 3 3.02676 3 3.02676 4 3.12024 4 3.12024 5 3.27091 5 3.27091 6 3.96673 6 3.96673 7 4.147 7 4.147 8 4.4933 8 4.4933 9 5.27252 9 5.27252 10 5.3703 10 5.3703 11 5.43592 11 5.43592 12 5.92099 12 5.92099 13 5.98701 13 5.98701 14 6.35491 14 6.35491 15 6.5516 15 6.5516 16 6.69113 16 6.69113 17 6.86687 17 6.86687 18 7.14398 18 7.14398 19 7.34251 19 7.34251 20 7.42601 20 7.42601 21 8.37457 21 8.37457 22 \
D '' l 0xff0000 46 0 0 0.203554 0 0.203554 1 0.850949 1 0.850949 2 1.51726 2 1.51726 3 1.81454 3 1.81454 4 1.92598 4 1.92598 5 2.09055 5 2.09055 6 2.57755 6 2.57755 7 2.87425 7 2.87425 8 4.04734 8 4.04734 9 4.20509 9 4.20509 10 4.90143 10 4.90143 11 5.0244 11 5.0244 12 5.3386 12 5.3386 13 5.84568 13 5.84597 14 5.84597 14 6.37482 14 6.37482 15 6.82684 15 6.82684 16 7.0672 16 7.0672 17 7.56588 17 7.56588 18 7.66646 18 7.66646 19 7.87391 19 7.87391 20 7.88001 20 7.88001 21 7.92414 21 7.92414 22 \
D 'foreach (c : Child )( c.id)' l 0xff0b00 0 \
D '' l 0xff0a00 0 \
D '' l 0xff0b00 0 \
D 'foreach (c : Child )( c.id)' l 0xfe1600 0 \
D '' l 0xfe1600 0 \
D '' l 0xfe1600 0 \
D 'foreach (c : Child )( c.id)' l 0xfd2000 0 \
D '' l 0xfd2000 0 \
D '' l 0xfd2000 0 \
D 'foreach (c : Child )( c.id)' l 0xfb2a00 0 \
D '' l 0xfb2a00 0 \
D '' l 0xfb2b00 0 \
D 'foreach (c : Child )( c.id)' l 0xf93500 0 \
D '' l 0xf93500 0 \
D '' l 0xf93500 0 \
D 'foreach (c : Child )( c.id)' l 0xf73f00 0 \
D '' l 0xf73f00 0 \
D '' l 0xf73e00 0 \
D 'foreach (c : Child )( c.id)' l 0xf54800 0 \
D '' l 0xf54800 0 \
D '' l 0xf54800 0 \
D 'foreach (c : Child )( c.id)' l 0xf25100 0 \
D '' l 0xf15200 0 \
D '' l 0xf25100 0 \
D 'foreach (c : Child )( c.id)' l 0xee5b00 0 \
D '' l 0xee5b00 0 \
D '' l 0xee5b00 0 \
D 'foreach (c : Child )( c.id)' l 0xeb6300 0 \
D '' l 0xeb6300 0 \
D '' l 0xeb6300 0 \
D 'foreach (c : Child )( c.id)' l 0xe76c00 0 \
D '' l 0xe76c00 0 \
D '' l 0xe76c00 0 \
D 'foreach (c : Child )( c.id)' l 0xe47300 0 \
D '' l 0xe37300 0 \
D '' l 0xe37300 0 \
D 'foreach (c : Child )( c.id)' l 0xe07b00 0 \
D '' l 0xe07a00 0 \
D '' l 0xdf7b00 0 \
D 'foreach (c : Child )( c.id)' l 0xdb8200 0 \
D '' l 0xdb8200 0 \
D '' l 0xdb8200 0 \
D 'foreach (c : Child )( c.id)' l 0xd78900 0 \
D '' l 0xd78800 0 \
D '' l 0xd78900 0 \
D 'foreach (c : Child )( c.id)' l 0xd38f00 0 \
D '' l 0xd38f00 0 \
D '' l 0xd38e00 0 \
D 'foreach (c : Child )( c.id)' l 0xcf9500 0 \
D '' l 0xcf9500 0 \
D '' l 0xcf9500 0 \
D 'foreach (c : Child )( c.id)' l 0xcb9a00 0 \
D '' l 0xcb9a00 0 \
D '' l 0xcb9a00 0 \
D 'foreach (c : Child )( c.id)' l 0xc7a000 0 \
D '' l 0xc79f00 0 \
D '' l 0xc7a000 0 \
D 'foreach (c : Child )( c.id)' l 0xc3a400 0 \
D '' l 0xc3a500 0 \
D '' l 0xc3a500 0 \
D 'foreach (c : Child )( c.id)' l 0xbfa900 0 \
D '' l 0xbfa900 0 \
D '' l 0xbfa900 0 \
D 'foreach (c : Child )( c.id)' l 0xbbae00 0 \
D '' l 0xbbad00 0 \
D '' l 0xbbae00 0 \
D 'foreach (c : Child )( c.id)' l 0xb7b200 0 \
D '' l 0xb7b200 0 \
D '' l 0xb7b200 0 \
D 'foreach (c : Child )( c.id)' l 0xb3b600 0 \
D '' l 0xb3b600 0 \
D '' l 0xb3b600 0 \
D 'foreach (c : Child )( c.id)' l 0xafb900 0 \
D '' l 0xafb900 0 \
D '' l 0xafba00 0 \
D 'foreach (c : Child )( c.id)' l 0xabbd00 0 \
D '' l 0xabbd00 0 \
D '' l 0xabbd00 0 \
D 'foreach (c : Child )( c.id)' l 0xa6c100 0 \
D '' l 0xa6c100 0 \
D '' l 0xa6c100 0 \
D 'foreach (c : Child )( c.id)' l 0xa1c600 0 \
D '' l 0xa2c500 0 \
D '' l 0xa1c500 0 \
D 'foreach (c : Child )( c.id)' l 0x9cc900 0 \
D '' l 0x9cca00 0 \
D '' l 0x9cca00 0 \
D 'foreach (c : Child )( c.id)' l 0x97ce00 0 \
D '' l 0x97ce00 0 \
D '' l 0x97ce00 0 \
D 'foreach (c : Child )( c.id)' l 0x91d200 0 \
D '' l 0x91d200 0 \
D '' l 0x91d200 0 \
D 'foreach (c : Child )( c.id)' l 0x8bd600 0 \
D '' l 0x8bd600 0 \
D '' l 0x8bd600 0 \
D 'foreach (c : Child )( c.id)' l 0x84da00 0 \
D '' l 0x84da00 0 \
D '' l 0x84da00 0 \
D 'foreach (c : Child )( c.id)' l 0x7dde00 0 \
D '' l 0x7ede00 0 \
D '' l 0x7dde00 0 \
D 'foreach (c : Child )( c.id)' l 0x76e200 0 \
D '' l 0x76e200 0 \
D '' l 0x75e200 0 \
D 'foreach (c : Child )( c.id)' l 0x6ee600 0 \
D '' l 0x6ee600 0 \
D '' l 0x6fe600 0 \
D 'foreach (c : Child )( c.id)' l 0x66ea00 0 \
D '' l 0x66ea00 0 \
D '' l 0x66ea00 0 \
D 'foreach (c : Child )( c.id)' l 0x5eed00 0 \
D '' l 0x5ded00 0 \
D '' l 0x5eed00 0 \
D 'foreach (c : Child )( c.id)' l 0x55f000 0 \
D '' l 0x55f000 0 \
D '' l 0x55f000 0 \
D 'foreach (c : Child )( c.id)' l 0x4bf400 0 \
D '' l 0x4bf400 0 \
D '' l 0x4cf400 0 \
D 'foreach (c : Child )( c.id)' l 0x42f600 0 \
D '' l 0x42f600 0 \
D '' l 0x42f600 0 \
D 'foreach (c : Child )( c.id)' l 0x38f900 0 \
D '' l 0x38f900 0 \
D '' l 0x38f900 0 \
D 'foreach (c : Child )( c.id)' l 0x2efb00 0 \
D '' l 0x2dfb00 0 \
D '' l 0x2efb00 0 \
D 'foreach (c : Child )( c.id)' l 0x24fc00 0 \
D '' l 0x23fd00 0 \
D '' l 0x23fd00 0 \
D 'foreach (c : Child )( c.id)' l 0x19fe00 0 \
D '' l 0x19fe00 0 \
D '' l 0x18fe00 0 \
D 'foreach (c : Child )( c.id)' l 0x0eff00 0 \
D '' l 0x0eff00 0 \
D '' l 0x0fff00 0 \
D 'foreach (c : Child )( c.id)' l 0x04ff00 0 \
D '' l 0x03ff00 0 \
D '' l 0x04ff00 0 \
D 'foreach (c : Child )( c.id)' l 0x00ff07 0 \
D '' l 0x00ff07 0 \
D '' l 0x00ff07 0 \
D 'foreach (c : Child )( c.id)' l 0x00fe12 0 \
D '' l 0x00fe12 0 \
D '' l 0x00fe12 0 \
D 'foreach (c : Child )( c.id)' l 0x00fd1d 0 \
D '' l 0x00fd1d 0 \
D '' l 0x00fd1c 0 \
D 'foreach (c : Child )( c.id)' l 0x00fc28 0 \
D '' l 0x00fc27 0 \
D '' l 0x00fc27 0 \
D 'foreach (c : Child )( c.id)' l 0x00fa31 0 \
D '' l 0x00fa32 0 \
D '' l 0x00fa31 0 \
D 'foreach (c : Child )( c.id)' l 0x00f83b 0 \
D '' l 0x00f83b 0 \
D '' l 0x00f83c 0 \
D 'foreach (c : Child )( c.id)' l 0x00f545 0 \
D '' l 0x00f645 0 \
D '' l 0x00f546 0 \
D 'foreach (c : Child )( c.id)' l 0x00f24f 0 \
D '' l 0x00f24f 0 \
D '' l 0x00f24f 0 \
D 'foreach (c : Child )( c.id)' l 0x00f057 2 0.237109 0 3.60328 0 \
D '' l 0x00ef58 0 \
D '' l 0x00f057 0 \
D 'foreach (c : Child )( c.id)' l 0x00ec60 2 0.765307 0 1.94897 0 \
D '' l 0x00ec60 0 \
D '' l 0x00ec60 0 \
D 'foreach (c : Child )( c.id)' l 0x00e869 2 2.85943 0 3.79717 0 \
D '' l 0x00e869 0 \
D '' l 0x00e968 0 \
D 'foreach (c : Child )( c.id)' l 0x00e571 2 3.15119 0 4.81649 0 \
D '' l 0x00e571 0 \
D '' l 0x00e571 0 \
D 'foreach (c : Child )( c.id)' l 0x00e178 2 3.65708 0 5.00075 0 \
D '' l 0x00e178 0 \
D '' l 0x00e178 0 \
D 'foreach (c : Child )( c.id)' l 0x00dd7f 2 3.65872 0 4.53928 0 \
D '' l 0x00dd80 0 \
D '' l 0x00dd80 0 \
D 'foreach (c : Child )( c.id)' l 0x00d986 2 3.8286 0 5.90886 0 \
D '' l 0x00d986 0 \
D '' l 0x00d986 0 \
D 'foreach (c : Child )( c.id)' l 0x00d58d 2 4.54586 0 8.42435 0 \
D '' l 0x00d58d 0 \
D '' l 0x00d58d 0 \
D 'foreach (c : Child )( c.id)' l 0x00d093 2 4.75151 0 7.81099 0 \
D '' l 0x00d093 0 \
D '' l 0x00d093 0 \
D 'foreach (c : Child )( c.id)' l 0x00cc98 3 5.8803 0 9.96051 0 9.96051 0 \
D '' l 0x00cc99 0 \
D '' l 0x00cc99 0 \
D 'foreach (c : Child )( c.id)' l 0x00c89e 2 6.31921 0 7.81609 0 \
D '' l 0x00c89e 0 \
D '' l 0x00c89e 0 \
D 'foreach (c : Child )( c.id)' l 0x00c4a3 3 7.00772 0 9.96051 0 9.96051 0 \
D '' l 0x00c4a3 0 \
D '' l 0x00c4a3 0 \
D 'foreach (c : Child )( c.id)' l 0x00c0a8 2 7.1385 0 9.11578 0 \
D '' l 0x00c0a8 0 \
D '' l 0x00c0a8 0 \
D 'foreach (c : Child )( c.id)' l 0x00bcac 3 7.25235 0 9.96051 0 9.96051 0 \
D '' l 0x00bcac 0 \
D '' l 0x00bcac 0 \
D 'foreach (c : Child )( c.id)' l 0x00b8b0 2 7.30667 0 9.48507 0 \
D '' l 0x00b8b1 0 \
D '' l 0x00b8b0 0 \
D 'foreach (c : Child )( c.id)' l 0x00b4b4 3 8.00149 0 9.96051 0 9.96051 0 \
D '' l 0x00b4b4 0 \
D '' l 0x00b4b4 0 \
D 'foreach (c : Child )( c.id)' l 0x00b0b8 2 8.52023 0 9.09189 0 \
D '' l 0x00b1b8 0 \
D '' l 0x00b0b8 0 \
D 'foreach (c : Child )( c.id)' l 0x00acbc 3 8.65731 0 9.96051 0 9.96051 0 \
D '' l 0x00acbc 0 \
D '' l 0x00acbc 0 \
D 'foreach (c : Child )( c.id)' l 0x00a8c0 2 8.93969 0 9.47553 0 \
D '' l 0x00a8c0 0 \
D '' l 0x00a8c0 0 \
D 'foreach (c : Child )( c.id)' l 0x00a3c4 2 9.27032 0 9.8554 0 \
D '' l 0x00a3c4 0 \
D '' l 0x00a3c4 0 \
D 'foreach (c : Child )( c.id)' l 0x009ec8 3 9.82897 0 9.96051 0 9.96051 0 \
D '' l 0x009ec8 0 \
D '' l 0x009ec8 0 \
D 'foreach (c : Child )( c.id)' l 0x0098cc 1 9.96051 0 \
D '' l 0x0099cc 0 \
D '' l 0x0099cc 0 \
D 'foreach (c : Child )( c.id)' l 0x0093d0 0 \
D '' l 0x0093d0 0 \
D '' l 0x0093d0 0 \
D 'foreach (c : Child )( c.id)' l 0x008dd5 0 \
D '' l 0x008dd5 0 \
D '' l 0x008dd5 0 \
D 'foreach (c : Child )( c.id)' l 0x0086d9 0 \
D '' l 0x0086d9 0 \
D '' l 0x0086d9 0 \
D 'foreach (c : Child )( c.id)' l 0x007fdd 0 \
D '' l 0x0080dd 0 \
D '' l 0x0080dd 0 \
D 'foreach (c : Child )( c.id)' l 0x0078e1 0 \
D '' l 0x0078e1 0 \
D '' l 0x0078e1 0 \
D 'foreach (c : Child )( c.id)' l 0x0071e5 0 \
D '' l 0x0071e5 0 \
D '' l 0x0071e5 0 \
D 'foreach (c : Child )( c.id)' l 0x0069e8 0 \
D '' l 0x0069e8 0 \
D '' l 0x0068e9 0 \
D 'foreach (c : Child )( c.id)' l 0x0060ec 0 \
D '' l 0x0060ec 0 \
D '' l 0x0060ec 0 \
D 'foreach (c : Child )( c.id)' l 0x0057f0 0 \
D '' l 0x0058ef 0 \
D '' l 0x0057f0 0 \
D 'foreach (c : Child )( c.id)' l 0x004ff2 0 \
D '' l 0x004ff2 0 \
D '' l 0x004ff2 0 \
D 'foreach (c : Child )( c.id)' l 0x0045f5 0 \
D '' l 0x0045f6 0 \
D '' l 0x0046f5 0 \
D 'foreach (c : Child )( c.id)' l 0x003bf8 0 \
D '' l 0x003bf8 0 \
D '' l 0x003cf8 0 \
D 'foreach (c : Child )( c.id)' l 0x0031fa 0 \
D '' l 0x0032fa 0 \
D '' l 0x0031fa 0 \
D 'foreach (c : Child )( c.id)' l 0x0028fc 0 \
D '' l 0x0027fc 0 \
D '' l 0x0027fc 0 \
D 'foreach (c : Child )( c.id)' l 0x001dfd 0 \
D '' l 0x001dfd 0 \
D '' l 0x001cfd 0 \
D 'foreach (c : Child )( c.id)' l 0x0012fe 0 \
D '' l 0x0012fe 0 \
D '' l 0x0012fe 0 \
D 'foreach (c : Child )( c.id)' l 0x0007ff 0 \
D '' l 0x0007ff 0 \
D '' l 0x0007ff 0 \
D 'foreach (c : Child )( c.id)' l 0x0400ff 0 \
D '' l 0x0300ff 0 \
D '' l 0x0400ff 0 \
D 'foreach (c : Child )( c.id)' l 0x0e00ff 0 \
D '' l 0x0e00ff 0 \
D '' l 0x0f00ff 0 \
D 'foreach (c : Child )( c.id)' l 0x1900fe 0 \
D '' l 0x1900fe 0 \
D '' l 0x1800fe 0 \
D 'foreach (c : Child )( c.id)' l 0x2400fc 0 \
D '' l 0x2300fd 2 1.01572 0 1.49914 0 \
D '' l 0x2300fd 0 \
D 'foreach (c : Child )( c.id)' l 0x2e00fb 0 \
D '' l 0x2d00fb 2 1.37495 0 2.13609 0 \
D '' l 0x2e00fb 0 \
D 'foreach (c : Child )( c.id)' l 0x3800f9 0 \
D '' l 0x3800f9 2 1.61255 0 1.80639 0 \
D '' l 0x3800f9 0 \
D 'foreach (c : Child )( c.id)' l 0x4200f6 0 \
D '' l 0x4200f6 2 3.02676 0 3.87991 0 \
D '' l 0x4200f6 0 \
D 'foreach (c : Child )( c.id)' l 0x4b00f4 0 \
D '' l 0x4b00f4 2 3.12024 0 4.67989 0 \
D '' l 0x4c00f4 0 \
D 'foreach (c : Child )( c.id)' l 0x5500f0 0 \
D '' l 0x5500f0 2 3.27091 0 4.27955 0 \
D '' l 0x5500f0 0 \
D 'foreach (c : Child )( c.id)' l 0x5e00ed 0 \
D '' l 0x5d00ed 2 3.96673 0 4.33911 0 \
D '' l 0x5e00ed 0 \
D 'foreach (c : Child )( c.id)' l 0x6600ea 0 \
D '' l 0x6600ea 2 4.147 0 6.82771 0 \
D '' l 0x6600ea 0 \
D 'foreach (c : Child )( c.id)' l 0x6e00e6 0 \
D '' l 0x6e00e6 2 4.4933 0 6.24496 0 \
D '' l 0x6f00e6 0 \
D 'foreach (c : Child )( c.id)' l 0x7600e2 0 \
D '' l 0x7600e2 2 5.27252 0 5.56982 0 \
D '' l 0x7500e2 0 \
D 'foreach (c : Child )( c.id)' l 0x7d00de 0 \
D '' l 0x7e00de 2 5.3703 0 5.91483 0 \
D '' l 0x7d00de 0 \
D 'foreach (c : Child )( c.id)' l 0x8400da 0 \
D '' l 0x8400da 2 5.43592 0 7.55953 0 \
D '' l 0x8400da 0 \
D 'foreach (c : Child )( c.id)' l 0x8b00d6 0 \
D '' l 0x8b00d6 2 5.92099 0 8.26456 0 \
D '' l 0x8b00d6 0 \
D 'foreach (c : Child )( c.id)' l 0x9100d2 0 \
D '' l 0x9100d2 3 5.98701 0 8.37457 0 8.37457 0 \
D '' l 0x9100d2 0 \
D 'foreach (c : Child )( c.id)' l 0x9700ce 0 \
D '' l 0x9700ce 2 6.35491 0 7.85417 0 \
D '' l 0x9700ce 0 \
D 'foreach (c : Child )( c.id)' l 0x9c00c9 0 \
D '' l 0x9c00ca 3 6.5516 0 8.37457 0 8.37457 0 \
D '' l 0x9c00ca 0 \
D 'foreach (c : Child )( c.id)' l 0xa100c6 0 \
D '' l 0xa200c5 3 6.69113 0 8.37457 0 8.37457 0 \
D '' l 0xa100c5 0 \
D 'foreach (c : Child )( c.id)' l 0xa600c1 0 \
D '' l 0xa600c1 3 6.86687 0 8.37457 0 8.37457 0 \
D '' l 0xa600c1 0 \
D 'foreach (c : Child )( c.id)' l 0xab00bd 0 \
D '' l 0xab00bd 3 7.14398 0 8.37457 0 8.37457 0 \
D '' l 0xab00bd 0 \
D 'foreach (c : Child )( c.id)' l 0xaf00b9 0 \
D '' l 0xaf00b9 3 7.34251 0 8.37457 0 8.37457 0 \
D '' l 0xaf00ba 0 \
D 'foreach (c : Child )( c.id)' l 0xb300b6 0 \
D '' l 0xb300b6 2 7.42601 0 7.75491 0 \
D '' l 0xb300b6 0 \
D 'foreach (c : Child )( c.id)' l 0xb700b2 0 \
D '' l 0xb700b2 1 8.37457 0 \
D '' l 0xb700b2 0 \
D 'foreach (c : Child )( c.id)' l 0xbb00ae 0 \
D '' l 0xbb00ad 0 \
D '' l 0xbb00ae 2 0.203554 0 3.34278 0 \
D 'foreach (c : Child )( c.id)' l 0xbf00a9 0 \
D '' l 0xbf00a9 0 \
D '' l 0xbf00a9 2 0.850949 0 5.84597 0 \
D 'foreach (c : Child )( c.id)' l 0xc300a4 0 \
D '' l 0xc300a5 0 \
D '' l 0xc300a5 2 1.51726 0 2.6472 0 \
D 'foreach (c : Child )( c.id)' l 0xc700a0 0 \
D '' l 0xc7009f 0 \
D '' l 0xc700a0 2 1.81454 0 2.40913 0 \
D 'foreach (c : Child )( c.id)' l 0xcb009a 0 \
D '' l 0xcb009a 0 \
D '' l 0xcb009a 2 1.92598 0 4.78921 0 \
D 'foreach (c : Child )( c.id)' l 0xcf0095 0 \
D '' l 0xcf0095 0 \
D '' l 0xcf0095 3 2.09055 0 7.92414 0 7.92414 0 \
D 'foreach (c : Child )( c.id)' l 0xd3008f 0 \
D '' l 0xd3008f 0 \
D '' l 0xd3008e 2 2.57755 0 4.96963 0 \
D 'foreach (c : Child )( c.id)' l 0xd70089 0 \
D '' l 0xd70088 0 \
D '' l 0xd70089 2 2.87425 0 4.69091 0 \
D 'foreach (c : Child )( c.id)' l 0xdb0082 0 \
D '' l 0xdb0082 0 \
D '' l 0xdb0082 2 4.04734 0 4.96007 0 \
D 'foreach (c : Child )( c.id)' l 0xe0007b 0 \
D '' l 0xe0007a 0 \
D '' l 0xdf007b 2 4.20509 0 7.84269 0 \
D 'foreach (c : Child )( c.id)' l 0xe40073 0 \
D '' l 0xe30073 0 \
D '' l 0xe30073 2 4.90143 0 6.86785 0 \
D 'foreach (c : Child )( c.id)' l 0xe7006c 0 \
D '' l 0xe7006c 0 \
D '' l 0xe7006c 2 5.0244 0 7.73926 0 \
D 'foreach (c : Child )( c.id)' l 0xeb0063 0 \
D '' l 0xeb0063 0 \
D '' l 0xeb0063 3 5.3386 0 7.92414 0 7.92414 0 \
D 'foreach (c : Child )( c.id)' l 0xee005b 0 \
D '' l 0xee005b 0 \
D '' l 0xee005b 2 5.84568 0 7.22348 0 \
D 'foreach (c : Child )( c.id)' l 0xf20051 0 \
D '' l 0xf10052 0 \
D '' l 0xf20051 2 6.37482 0 7.75948 0 \
D 'foreach (c : Child )( c.id)' l 0xf50048 0 \
D '' l 0xf50048 0 \
D '' l 0xf50048 3 6.82684 0 7.92414 0 7.92414 0 \
D 'foreach (c : Child )( c.id)' l 0xf7003f 0 \
D '' l 0xf7003f 0 \
D '' l 0xf7003e 3 7.0672 0 7.92414 0 7.92414 0 \
D 'foreach (c : Child )( c.id)' l 0xf90035 0 \
D '' l 0xf90035 0 \
D '' l 0xf90035 3 7.56588 0 7.92414 0 7.92414 0 \
D 'foreach (c : Child )( c.id)' l 0xfb002a 0 \
D '' l 0xfb002a 0 \
D '' l 0xfb002b 3 7.66646 0 7.92414 0 7.92414 0 \
D 'foreach (c : Child )( c.id)' l 0xfd0020 0 \
D '' l 0xfd0020 0 \
D '' l 0xfd0020 3 7.87391 0 7.92414 0 7.92414 0 \
D 'foreach (c : Child )( c.id)' l 0xfe0016 0 \
D '' l 0xfe0016 0 \
D '' l 0xfe0016 3 7.88001 0 7.92414 0 7.92414 0 \
D 'foreach (c : Child )( c.id)' l 0xff000b 0 \
D '' l 0xff000a 0 \
D '' l 0xff000b 1 7.92414 0 \
