P 'Simulations (6)' 'time' 'value'\
D 'foreach (c : Child )( c.id)' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D 'n' l 0xff0d00 32 0 0 0.109497 0 0.109497 1 1.40788 1 1.40788 2 1.68667 2 1.68667 3 2.17767 3 2.17767 4 2.75244 4 2.75244 5 3.56408 5 3.56408 6 3.69963 6 3.69963 7 4.41238 7 4.41238 8 4.89755 8 4.89755 9 5.40812 9 5.40812 10 5.6179 10 5.6179 11 5.98751 11 5.98751 12 7.39333 12 7.39333 13 9.1364 13 9.1364 14 9.34647 14 9.34647 15 10.3237 15 \
D '' l 0xff0d00 40 0 0 0.183093 0 0.183093 1 0.283479 1 0.283479 2 0.369302 2 0.369302 3 0.834646 3 0.834646 4 2.90066 4 2.90066 5 3.19329 5 3.19329 6 3.29224 6 3.29224 7 3.43946 7 3.43946 8 3.75429 8 3.75429 9 5.13522 9 5.13522 10 5.57771 10 5.57771 11 5.61544 11 5.61544 12 6.19402 12 6.19402 13 6.33888 13 6.33888 14 7.43372 14 7.43372 15 8.27668 15 8.27668 16 8.47276 16 8.47276 17 8.69133 17 8.69133 18 9.31201 18 9.31201 19 10.1295 19 \
D '' l 0xff0e00 43 0 0 0.0673656 0 0.0673656 1 0.548769 1 0.548769 2 1.18975 2 1.18975 3 1.2917 3 1.2917 4 1.48077 4 1.48077 5 1.85614 5 1.85614 6 2.01541 6 2.01541 7 2.02644 7 2.02644 8 2.09399 8 2.09399 9 3.79787 9 3.79787 10 4.11305 10 4.11305 11 4.42321 11 4.42321 12 4.86141 12 4.86141 13 5.89846 13 5.89846 14 5.92055 14 5.92055 15 7.49403 15 7.49403 16 7.6101 16 7.6104 17 7.6104 17 7.8702 17 7.8702 18 8.02555 18 8.02555 19 8.90722 19 8.90722 20 10.0619 20 \
D '' l 0xff0e00 44 0 0 0.237109 0 0.237109 1 0.765307 1 0.765307 2 2.85943 2 2.85943 3 3.15119 3 3.15119 4 3.65708 4 3.65872 6 3.8286 6 3.8286 7 4.54586 7 4.54586 8 4.75151 8 4.75151 9 5.8803 9 5.8803 10 6.31921 10 6.31921 11 7.00772 11 7.00772 12 7.1385 12 7.1385 13 7.25235 13 7.25235 14 7.30667 14 7.30667 15 8.00149 15 8.00149 16 8.52023 16 8.52023 17 8.65731 17 8.65731 18 8.93969 18 8.93969 19 9.27032 19 9.27032 20 9.82897 20 9.82897 21 9.96051 21 9.96051 22 10.0544 22 \
D '' l 0xff0e00 34 0 0 0.4777 0 0.4777 1 1.08081 1 1.08081 2 2.11881 2 2.11881 3 2.28462 3 2.28462 4 3.10651 4 3.10651 5 3.5406 5 3.5406 6 3.58304 6 3.58304 7 3.90742 7 3.90742 8 4.02633 8 4.02633 9 5.76545 9 5.76545 10 5.79377 10 5.79377 11 6.03319 11 6.03319 12 6.49508 12 6.49508 13 6.92072 13 6.92072 14 7.43261 14 7.43261 15 7.79855 15 7.79855 16 10.0359 16 \
D '' l 0xff0d00 44 0 0 0.35305 0 0.35305 1 0.593112 1 0.593112 2 0.740118 2 0.740118 3 1.0088 3 1.0088 4 1.20407 4 1.20407 5 3.15853 5 3.15853 6 3.18469 6 3.18469 7 3.21472 7 3.21472 8 3.39364 8 3.39364 9 4.35766 9 4.35766 10 5.18905 10 5.18905 11 5.55254 11 5.55254 12 5.71938 12 5.71938 13 6.82901 13 6.82901 14 6.89596 14 6.89596 15 7.00456 15 7.00456 16 7.57113 16 7.57113 17 8.34229 17 8.34229 18 8.69219 18 8.69219 19 8.99987 19 8.99987 20 9.26424 20 9.26424 21 10.1655 21 \
D 'foreach (c : Child )( c.id)' l 0xfe1b00 2 0.109497 0 0.246146 0 \
D '' l 0xfe1b00 0 \
D '' l 0xfe1a00 0 \
D '' l 0xfe1a00 0 \
D '' l 0xfe1b00 0 \
D '' l 0xfe1b00 0 \
D 'foreach (c : Child )( c.id)' l 0xfc2800 2 1.40788 0 4.40652 0 \
D '' l 0xfc2700 0 \
D '' l 0xfc2800 0 \
D '' l 0xfc2800 0 \
D '' l 0xfc2700 0 \
D '' l 0xfc2800 0 \
D 'foreach (c : Child )( c.id)' l 0xfa3400 2 1.68667 0 3.34786 0 \
D '' l 0xfa3400 0 \
D '' l 0xfa3400 0 \
D '' l 0xfa3500 0 \
D '' l 0xfa3400 0 \
D '' l 0xfa3300 0 \
D 'foreach (c : Child )( c.id)' l 0xf74100 2 2.17767 0 7.92395 0 \
D '' l 0xf74000 0 \
D '' l 0xf74100 0 \
D '' l 0xf74000 0 \
D '' l 0xf74100 0 \
D '' l 0xf74000 0 \
D 'foreach (c : Child )( c.id)' l 0xf34c00 2 2.75244 0 4.5307 0 \
D '' l 0xf34d00 0 \
D '' l 0xf34c00 0 \
D '' l 0xf34c00 0 \
D '' l 0xf34d00 0 \
D '' l 0xf34c00 0 \
D 'foreach (c : Child )( c.id)' l 0xf05700 2 3.56408 0 8.98407 0 \
D '' l 0xf05800 0 \
D '' l 0xef5800 0 \
D '' l 0xef5800 0 \
D '' l 0xf05700 0 \
D '' l 0xf05700 0 \
D 'foreach (c : Child )( c.id)' l 0xeb6200 2 3.69963 0 5.8915 0 \
D '' l 0xeb6200 0 \
D '' l 0xeb6200 0 \
D '' l 0xeb6200 0 \
D '' l 0xeb6200 0 \
D '' l 0xeb6200 0 \
D 'foreach (c : Child )( c.id)' l 0xe76d00 2 4.41238 0 6.90908 0 \
D '' l 0xe76d00 0 \
D '' l 0xe76d00 0 \
D '' l 0xe76d00 0 \
D '' l 0xe76d00 0 \
D '' l 0xe76d00 0 \
D 'foreach (c : Child )( c.id)' l 0xe27600 2 4.89755 0 5.40138 0 \
D '' l 0xe27600 0 \
D '' l 0xe27600 0 \
D '' l 0xe27600 0 \
D '' l 0xe27600 0 \
D '' l 0xe27600 0 \
D 'foreach (c : Child )( c.id)' l 0xdd7f00 2 5.40812 0 6.87077 0 \
D '' l 0xdd7f00 0 \
D '' l 0xdd7f00 0 \
D '' l 0xdd7f00 0 \
D '' l 0xdd7f00 0 \
D '' l 0xdd7f00 0 \
D 'foreach (c : Child )( c.id)' l 0xd88800 2 5.6179 0 7.63959 0 \
D '' l 0xd88700 0 \
D '' l 0xd88700 0 \
D '' l 0xd88800 0 \
D '' l 0xd88700 0 \
D '' l 0xd88700 0 \
D 'foreach (c : Child )( c.id)' l 0xd38f00 2 5.98751 0 7.58281 0 \
D '' l 0xd38f00 0 \
D '' l 0xd38f00 0 \
D '' l 0xd38f00 0 \
D '' l 0xd38f00 0 \
D '' l 0xd38f00 0 \
D 'foreach (c : Child )( c.id)' l 0xce9600 2 7.39333 0 7.92873 0 \
D '' l 0xce9600 0 \
D '' l 0xce9600 0 \
D '' l 0xce9600 0 \
D '' l 0xce9700 0 \
D '' l 0xce9600 0 \
D 'foreach (c : Child )( c.id)' l 0xc99d00 2 9.1364 0 9.75802 0 \
D '' l 0xc99d00 0 \
D '' l 0xc99d00 0 \
D '' l 0xc99d00 0 \
D '' l 0xc99d00 0 \
D '' l 0xc99d00 0 \
D 'foreach (c : Child )( c.id)' l 0xc4a300 2 9.34647 0 9.69236 0 \
D '' l 0xc4a400 0 \
D '' l 0xc4a300 0 \
D '' l 0xc4a300 0 \
D '' l 0xc4a300 0 \
D '' l 0xc4a300 0 \
D 'foreach (c : Child )( c.id)' l 0xbfa900 0 \
D '' l 0xbfa900 2 0.183093 0 0.580707 0 \
D '' l 0xbfa900 0 \
D '' l 0xbfa900 0 \
D '' l 0xbfa900 0 \
D '' l 0xbfa900 0 \
D 'foreach (c : Child )( c.id)' l 0xbaae00 0 \
D '' l 0xbaaf00 2 0.283479 0 1.76604 0 \
D '' l 0xbaaf00 0 \
D '' l 0xbaaf00 0 \
D '' l 0xbaaf00 0 \
D '' l 0xbaaf00 0 \
D 'foreach (c : Child )( c.id)' l 0xb5b400 0 \
D '' l 0xb5b400 2 0.369302 0 1.7834 0 \
D '' l 0xb5b300 0 \
D '' l 0xb5b300 0 \
D '' l 0xb5b300 0 \
D '' l 0xb5b400 0 \
D 'foreach (c : Child )( c.id)' l 0xb0b800 0 \
D '' l 0xb0b800 2 0.834646 0 1.24829 0 \
D '' l 0xb0b800 0 \
D '' l 0xb0b800 0 \
D '' l 0xb0b800 0 \
D '' l 0xb0b800 0 \
D 'foreach (c : Child )( c.id)' l 0xabbd00 0 \
D '' l 0xabbd00 2 2.90066 0 3.34149 0 \
D '' l 0xabbd00 0 \
D '' l 0xabbd00 0 \
D '' l 0xabbd00 0 \
D '' l 0xabbd00 0 \
D 'foreach (c : Child )( c.id)' l 0xa5c200 0 \
D '' l 0xa5c200 2 3.19329 0 6.97101 0 \
D '' l 0xa5c200 0 \
D '' l 0xa5c200 0 \
D '' l 0xa5c200 0 \
D '' l 0xa5c200 0 \
D 'foreach (c : Child )( c.id)' l 0x9fc700 0 \
D '' l 0x9fc700 2 3.29224 0 5.19338 0 \
D '' l 0x9fc700 0 \
D '' l 0x9fc700 0 \
D '' l 0xa0c700 0 \
D '' l 0x9fc700 0 \
D 'foreach (c : Child )( c.id)' l 0x99cc00 0 \
D '' l 0x99cc00 2 3.43946 0 4.07247 0 \
D '' l 0x99cc00 0 \
D '' l 0x99cc00 0 \
D '' l 0x99cc00 0 \
D '' l 0x99cc00 0 \
D 'foreach (c : Child )( c.id)' l 0x91d100 0 \
D '' l 0x92d100 2 3.75429 0 5.50472 0 \
D '' l 0x92d100 0 \
D '' l 0x92d100 0 \
D '' l 0x92d100 0 \
D '' l 0x91d100 0 \
D 'foreach (c : Child )( c.id)' l 0x8ad600 0 \
D '' l 0x8ad700 2 5.13522 0 6.38082 0 \
D '' l 0x8ad700 0 \
D '' l 0x8ad700 0 \
D '' l 0x8ad700 0 \
D '' l 0x8ad700 0 \
D 'foreach (c : Child )( c.id)' l 0x82db00 0 \
D '' l 0x82db00 2 5.57771 0 7.5015 0 \
D '' l 0x82db00 0 \
D '' l 0x82db00 0 \
D '' l 0x82db00 0 \
D '' l 0x82db00 0 \
D 'foreach (c : Child )( c.id)' l 0x79e100 0 \
D '' l 0x79e100 2 5.61544 0 5.89382 0 \
D '' l 0x79e100 0 \
D '' l 0x79e000 0 \
D '' l 0x79e000 0 \
D '' l 0x79e000 0 \
D 'foreach (c : Child )( c.id)' l 0x70e500 0 \
D '' l 0x70e500 2 6.19402 0 7.05466 0 \
D '' l 0x70e500 0 \
D '' l 0x6fe500 0 \
D '' l 0x70e500 0 \
D '' l 0x70e500 0 \
D 'foreach (c : Child )( c.id)' l 0x66ea00 0 \
D '' l 0x65ea00 2 6.33888 0 8.99891 0 \
D '' l 0x66ea00 0 \
D '' l 0x66ea00 0 \
D '' l 0x65ea00 0 \
D '' l 0x66ea00 0 \
D 'foreach (c : Child )( c.id)' l 0x5bee00 0 \
D '' l 0x5bee00 2 7.43372 0 10.1295 0 \
D '' l 0x5cee00 0 \
D '' l 0x5bee00 0 \
D '' l 0x5cee00 0 \
D '' l 0x5bee00 0 \
D 'foreach (c : Child )( c.id)' l 0x50f200 0 \
D '' l 0x50f200 2 8.27668 0 10.1295 0 \
D '' l 0x50f200 0 \
D '' l 0x50f200 0 \
D '' l 0x50f200 0 \
D '' l 0x50f200 0 \
D 'foreach (c : Child )( c.id)' l 0x44f600 0 \
D '' l 0x44f600 2 8.47276 0 9.01068 0 \
D '' l 0x44f600 0 \
D '' l 0x45f600 0 \
D '' l 0x44f600 0 \
D '' l 0x44f600 0 \
D 'foreach (c : Child )( c.id)' l 0x39f900 0 \
D '' l 0x38f900 2 8.69133 0 9.87472 0 \
D '' l 0x38f900 0 \
D '' l 0x38f900 0 \
D '' l 0x38f900 0 \
D '' l 0x38f900 0 \
D 'foreach (c : Child )( c.id)' l 0x2bfb00 0 \
D '' l 0x2bfb00 2 9.31201 0 10.1295 0 \
D '' l 0x2bfb00 0 \
D '' l 0x2bfb00 0 \
D '' l 0x2cfb00 0 \
D '' l 0x2cfb00 0 \
D 'foreach (c : Child )( c.id)' l 0x1ffd00 0 \
D '' l 0x1ffd00 0 \
D '' l 0x1ffd00 2 0.0673656 0 7.59514 0 \
D '' l 0x1ffd00 0 \
D '' l 0x1ffd00 0 \
D '' l 0x1ffd00 0 \
D 'foreach (c : Child )( c.id)' l 0x12fe00 0 \
D '' l 0x12fe00 0 \
D '' l 0x11fe00 2 0.548769 0 1.74438 0 \
D '' l 0x11fe00 0 \
D '' l 0x12fe00 0 \
D '' l 0x12fe00 0 \
D 'foreach (c : Child )( c.id)' l 0x04ff00 0 \
D '' l 0x04ff00 0 \
D '' l 0x05ff00 2 1.18975 0 2.04975 0 \
D '' l 0x05ff00 0 \
D '' l 0x04ff00 0 \
D '' l 0x04ff00 0 \
D 'foreach (c : Child )( c.id)' l 0x00ff09 0 \
D '' l 0x00ff09 0 \
D '' l 0x00ff09 2 1.2917 0 2.16113 0 \
D '' l 0x00ff09 0 \
D '' l 0x00ff0a 0 \
D '' l 0x00ff09 0 \
D 'foreach (c : Child )( c.id)' l 0x00fe16 0 \
D '' l 0x00fe16 0 \
D '' l 0x00fe16 2 1.48077 0 3.97775 0 \
D '' l 0x00fe16 0 \
D '' l 0x00fe16 0 \
D '' l 0x00fe16 0 \
D 'foreach (c : Child )( c.id)' l 0x00fd23 0 \
D '' l 0x00fd23 0 \
D '' l 0x00fd23 2 1.85614 0 3.76408 0 \
D '' l 0x00fd23 0 \
D '' l 0x00fd23 0 \
D '' l 0x00fc24 0 \
D 'foreach (c : Child )( c.id)' l 0x00fa30 0 \
D '' l 0x00fa30 0 \
D '' l 0x00fb30 2 2.01541 0 3.18114 0 \
D '' l 0x00fa30 0 \
D '' l 0x00fa30 0 \
D '' l 0x00fa31 0 \
D 'foreach (c : Child )( c.id)' l 0x00f83c 0 \
D '' l 0x00f83c 0 \
D '' l 0x00f83d 2 2.02644 0 3.24398 0 \
D '' l 0x00f83d 0 \
D '' l 0x00f83d 0 \
D '' l 0x00f83c 0 \
D 'foreach (c : Child )( c.id)' l 0x00f548 0 \
D '' l 0x00f548 0 \
D '' l 0x00f548 2 2.09399 0 5.839 0 \
D '' l 0x00f548 0 \
D '' l 0x00f548 0 \
D '' l 0x00f548 0 \
D 'foreach (c : Child )( c.id)' l 0x00f154 0 \
D '' l 0x00f154 0 \
D '' l 0x00f154 2 3.79787 0 6.24715 0 \
D '' l 0x00f154 0 \
D '' l 0x00f154 0 \
D '' l 0x00f154 0 \
D 'foreach (c : Child )( c.id)' l 0x00ed5f 0 \
D '' l 0x00ed5f 0 \
D '' l 0x00ed5e 2 4.11305 0 8.53816 0 \
D '' l 0x00ed5f 0 \
D '' l 0x00ed5f 0 \
D '' l 0x00ed5f 0 \
D 'foreach (c : Child )( c.id)' l 0x00e869 0 \
D '' l 0x00e869 0 \
D '' l 0x00e869 2 4.42321 0 5.03264 0 \
D '' l 0x00e869 0 \
D '' l 0x00e86a 0 \
D '' l 0x00e869 0 \
D 'foreach (c : Child )( c.id)' l 0x00e473 0 \
D '' l 0x00e473 0 \
D '' l 0x00e472 2 4.86141 0 5.87952 0 \
D '' l 0x00e473 0 \
D '' l 0x00e473 0 \
D '' l 0x00e473 0 \
D 'foreach (c : Child )( c.id)' l 0x00df7c 0 \
D '' l 0x00df7c 0 \
D '' l 0x00df7c 2 5.89846 0 8.3046 0 \
D '' l 0x00df7c 0 \
D '' l 0x00df7c 0 \
D '' l 0x00df7c 0 \
D 'foreach (c : Child )( c.id)' l 0x00da84 0 \
D '' l 0x00da85 0 \
D '' l 0x00da85 2 5.92055 0 6.10843 0 \
D '' l 0x00da84 0 \
D '' l 0x00da85 0 \
D '' l 0x00da84 0 \
D 'foreach (c : Child )( c.id)' l 0x00d58d 0 \
D '' l 0x00d58c 0 \
D '' l 0x00d58d 2 7.49403 0 7.6104 0 \
D '' l 0x00d58d 0 \
D '' l 0x00d58d 0 \
D '' l 0x00d58c 0 \
D 'foreach (c : Child )( c.id)' l 0x00d094 0 \
D '' l 0x00d094 0 \
D '' l 0x00cf94 2 7.6101 0 10.0619 0 \
D '' l 0x00d094 0 \
D '' l 0x00d094 0 \
D '' l 0x00d094 0 \
D 'foreach (c : Child )( c.id)' l 0x00cb9b 0 \
D '' l 0x00cb9b 0 \
D '' l 0x00cb9b 2 7.8702 0 9.0466 0 \
D '' l 0x00cb9b 0 \
D '' l 0x00cb9b 0 \
D '' l 0x00cb9b 0 \
D 'foreach (c : Child )( c.id)' l 0x00c6a1 0 \
D '' l 0x00c5a2 0 \
D '' l 0x00c5a2 2 8.02555 0 8.4434 0 \
D '' l 0x00c5a2 0 \
D '' l 0x00c5a1 0 \
D '' l 0x00c5a1 0 \
D 'foreach (c : Child )( c.id)' l 0x00c0a7 0 \
D '' l 0x00c0a7 0 \
D '' l 0x00c0a7 2 8.90722 0 9.46283 0 \
D '' l 0x00c1a7 0 \
D '' l 0x00c0a8 0 \
D '' l 0x00c0a7 0 \
D 'foreach (c : Child )( c.id)' l 0x00bcad 0 \
D '' l 0x00bcad 0 \
D '' l 0x00bbad 0 \
D '' l 0x00bcad 2 0.237109 0 3.60328 0 \
D '' l 0x00bcad 0 \
D '' l 0x00bbad 0 \
D 'foreach (c : Child )( c.id)' l 0x00b7b2 0 \
D '' l 0x00b7b2 0 \
D '' l 0x00b7b2 0 \
D '' l 0x00b7b2 2 0.765307 0 1.94897 0 \
D '' l 0x00b7b2 0 \
D '' l 0x00b6b2 0 \
D 'foreach (c : Child )( c.id)' l 0x00b2b7 0 \
D '' l 0x00b2b7 0 \
D '' l 0x00b2b7 0 \
D '' l 0x00b2b7 2 2.85943 0 3.79717 0 \
D '' l 0x00b2b7 0 \
D '' l 0x00b2b6 0 \
D 'foreach (c : Child )( c.id)' l 0x00adbc 0 \
D '' l 0x00adbc 0 \
D '' l 0x00adbb 0 \
D '' l 0x00adbc 2 3.15119 0 4.81649 0 \
D '' l 0x00adbc 0 \
D '' l 0x00adbb 0 \
D 'foreach (c : Child )( c.id)' l 0x00a7c0 0 \
D '' l 0x00a7c0 0 \
D '' l 0x00a7c0 0 \
D '' l 0x00a7c1 2 3.65708 0 5.00075 0 \
D '' l 0x00a8c0 0 \
D '' l 0x00a7c0 0 \
D 'foreach (c : Child )( c.id)' l 0x00a1c6 0 \
D '' l 0x00a2c5 0 \
D '' l 0x00a2c5 0 \
D '' l 0x00a2c5 2 3.65872 0 4.53928 0 \
D '' l 0x00a1c5 0 \
D '' l 0x00a1c5 0 \
D 'foreach (c : Child )( c.id)' l 0x009bcb 0 \
D '' l 0x009bcb 0 \
D '' l 0x009bcb 0 \
D '' l 0x009bcb 2 3.8286 0 5.90886 0 \
D '' l 0x009bcb 0 \
D '' l 0x009bcb 0 \
D 'foreach (c : Child )( c.id)' l 0x0094d0 0 \
D '' l 0x0094d0 0 \
D '' l 0x0094cf 0 \
D '' l 0x0094d0 2 4.54586 0 8.42435 0 \
D '' l 0x0094d0 0 \
D '' l 0x0094d0 0 \
D 'foreach (c : Child )( c.id)' l 0x008dd5 0 \
D '' l 0x008cd5 0 \
D '' l 0x008dd5 0 \
D '' l 0x008dd5 2 4.75151 0 7.81099 0 \
D '' l 0x008dd5 0 \
D '' l 0x008cd5 0 \
D 'foreach (c : Child )( c.id)' l 0x0084da 0 \
D '' l 0x0085da 0 \
D '' l 0x0085da 0 \
D '' l 0x0084da 2 5.8803 0 10.0544 0 \
D '' l 0x0085da 0 \
D '' l 0x0084da 0 \
D 'foreach (c : Child )( c.id)' l 0x007cdf 0 \
D '' l 0x007cdf 0 \
D '' l 0x007cdf 0 \
D '' l 0x007cdf 2 6.31921 0 7.81609 0 \
D '' l 0x007cdf 0 \
D '' l 0x007cdf 0 \
D 'foreach (c : Child )( c.id)' l 0x0073e4 0 \
D '' l 0x0073e4 0 \
D '' l 0x0072e4 0 \
D '' l 0x0073e4 2 7.00772 0 10.0544 0 \
D '' l 0x0073e4 0 \
D '' l 0x0073e4 0 \
D 'foreach (c : Child )( c.id)' l 0x0069e8 0 \
D '' l 0x0069e8 0 \
D '' l 0x0069e8 0 \
D '' l 0x0069e8 2 7.1385 0 9.11578 0 \
D '' l 0x006ae8 0 \
D '' l 0x0069e8 0 \
D 'foreach (c : Child )( c.id)' l 0x005fed 0 \
D '' l 0x005fed 0 \
D '' l 0x005eed 0 \
D '' l 0x005fed 2 7.25235 0 10.0544 0 \
D '' l 0x005fed 0 \
D '' l 0x005fed 0 \
D 'foreach (c : Child )( c.id)' l 0x0054f1 0 \
D '' l 0x0054f1 0 \
D '' l 0x0054f1 0 \
D '' l 0x0054f1 2 7.30667 0 9.48507 0 \
D '' l 0x0054f1 0 \
D '' l 0x0054f1 0 \
D 'foreach (c : Child )( c.id)' l 0x0048f5 0 \
D '' l 0x0048f5 0 \
D '' l 0x0048f5 0 \
D '' l 0x0048f5 2 8.00149 0 10.0544 0 \
D '' l 0x0048f5 0 \
D '' l 0x0048f5 0 \
D 'foreach (c : Child )( c.id)' l 0x003cf8 0 \
D '' l 0x003cf8 0 \
D '' l 0x003df8 0 \
D '' l 0x003df8 2 8.52023 0 9.09189 0 \
D '' l 0x003df8 0 \
D '' l 0x003cf8 0 \
D 'foreach (c : Child )( c.id)' l 0x0030fa 0 \
D '' l 0x0030fa 0 \
D '' l 0x0030fb 0 \
D '' l 0x0030fa 2 8.65731 0 10.0544 0 \
D '' l 0x0030fa 0 \
D '' l 0x0031fa 0 \
D 'foreach (c : Child )( c.id)' l 0x0023fd 0 \
D '' l 0x0023fd 0 \
D '' l 0x0023fd 0 \
D '' l 0x0023fd 2 8.93969 0 9.47553 0 \
D '' l 0x0023fd 0 \
D '' l 0x0024fc 0 \
D 'foreach (c : Child )( c.id)' l 0x0016fe 0 \
D '' l 0x0016fe 0 \
D '' l 0x0016fe 0 \
D '' l 0x0016fe 2 9.27032 0 9.8554 0 \
D '' l 0x0016fe 0 \
D '' l 0x0016fe 0 \
D 'foreach (c : Child )( c.id)' l 0x0009ff 0 \
D '' l 0x0009ff 0 \
D '' l 0x0009ff 0 \
D '' l 0x0009ff 2 9.82897 0 10.0544 0 \
D '' l 0x000aff 0 \
D '' l 0x0009ff 0 \
D 'foreach (c : Child )( c.id)' l 0x0400ff 0 \
D '' l 0x0400ff 0 \
D '' l 0x0500ff 0 \
D '' l 0x0500ff 2 9.96051 0 10.0544 0 \
D '' l 0x0400ff 0 \
D '' l 0x0400ff 0 \
D 'foreach (c : Child )( c.id)' l 0x1200fe 0 \
D '' l 0x1200fe 0 \
D '' l 0x1100fe 0 \
D '' l 0x1100fe 0 \
D '' l 0x1200fe 2 0.4777 0 0.913662 0 \
D '' l 0x1200fe 0 \
D 'foreach (c : Child )( c.id)' l 0x1f00fd 0 \
D '' l 0x1f00fd 0 \
D '' l 0x1f00fd 0 \
D '' l 0x1f00fd 0 \
D '' l 0x1f00fd 2 1.08081 0 1.54543 0 \
D '' l 0x1f00fd 0 \
D 'foreach (c : Child )( c.id)' l 0x2b00fb 0 \
D '' l 0x2b00fb 0 \
D '' l 0x2b00fb 0 \
D '' l 0x2b00fb 0 \
D '' l 0x2c00fb 2 2.11881 0 2.35973 0 \
D '' l 0x2c00fb 0 \
D 'foreach (c : Child )( c.id)' l 0x3900f9 0 \
D '' l 0x3800f9 0 \
D '' l 0x3800f9 0 \
D '' l 0x3800f9 0 \
D '' l 0x3800f9 2 2.28462 0 4.50349 0 \
D '' l 0x3800f9 0 \
D 'foreach (c : Child )( c.id)' l 0x4400f6 0 \
D '' l 0x4400f6 0 \
D '' l 0x4400f6 0 \
D '' l 0x4500f6 0 \
D '' l 0x4400f6 2 3.10651 0 4.11006 0 \
D '' l 0x4400f6 0 \
D 'foreach (c : Child )( c.id)' l 0x5000f2 0 \
D '' l 0x5000f2 0 \
D '' l 0x5000f2 0 \
D '' l 0x5000f2 0 \
D '' l 0x5000f2 2 3.5406 0 4.71189 0 \
D '' l 0x5000f2 0 \
D 'foreach (c : Child )( c.id)' l 0x5b00ee 0 \
D '' l 0x5b00ee 0 \
D '' l 0x5c00ee 0 \
D '' l 0x5b00ee 0 \
D '' l 0x5c00ee 2 3.58304 0 3.92134 0 \
D '' l 0x5b00ee 0 \
D 'foreach (c : Child )( c.id)' l 0x6600ea 0 \
D '' l 0x6500ea 0 \
D '' l 0x6600ea 0 \
D '' l 0x6600ea 0 \
D '' l 0x6500ea 2 3.90742 0 4.526 0 \
D '' l 0x6600ea 0 \
D 'foreach (c : Child )( c.id)' l 0x7000e5 0 \
D '' l 0x7000e5 0 \
D '' l 0x7000e5 0 \
D '' l 0x6f00e5 0 \
D '' l 0x7000e5 2 4.02633 0 9.34292 0 \
D '' l 0x7000e5 0 \
D 'foreach (c : Child )( c.id)' l 0x7900e1 0 \
D '' l 0x7900e1 0 \
D '' l 0x7900e1 0 \
D '' l 0x7900e0 0 \
D '' l 0x7900e0 2 5.76545 0 6.44176 0 \
D '' l 0x7900e0 0 \
D 'foreach (c : Child )( c.id)' l 0x8200db 0 \
D '' l 0x8200db 0 \
D '' l 0x8200db 0 \
D '' l 0x8200db 0 \
D '' l 0x8200db 2 5.79377 0 8.84069 0 \
D '' l 0x8200db 0 \
D 'foreach (c : Child )( c.id)' l 0x8a00d6 0 \
D '' l 0x8a00d7 0 \
D '' l 0x8a00d7 0 \
D '' l 0x8a00d7 0 \
D '' l 0x8a00d7 2 6.03319 0 7.01745 0 \
D '' l 0x8a00d7 0 \
D 'foreach (c : Child )( c.id)' l 0x9100d1 0 \
D '' l 0x9200d1 0 \
D '' l 0x9200d1 0 \
D '' l 0x9200d1 0 \
D '' l 0x9200d1 2 6.49508 0 10.0359 0 \
D '' l 0x9100d1 0 \
D 'foreach (c : Child )( c.id)' l 0x9900cc 0 \
D '' l 0x9900cc 0 \
D '' l 0x9900cc 0 \
D '' l 0x9900cc 0 \
D '' l 0x9900cc 2 6.92072 0 8.57922 0 \
D '' l 0x9900cc 0 \
D 'foreach (c : Child )( c.id)' l 0x9f00c7 0 \
D '' l 0x9f00c7 0 \
D '' l 0x9f00c7 0 \
D '' l 0x9f00c7 0 \
D '' l 0xa000c7 2 7.43261 0 8.96863 0 \
D '' l 0x9f00c7 0 \
D 'foreach (c : Child )( c.id)' l 0xa500c2 0 \
D '' l 0xa500c2 0 \
D '' l 0xa500c2 0 \
D '' l 0xa500c2 0 \
D '' l 0xa500c2 2 7.79855 0 10.0359 0 \
D '' l 0xa500c2 0 \
D 'foreach (c : Child )( c.id)' l 0xab00bd 0 \
D '' l 0xab00bd 0 \
D '' l 0xab00bd 0 \
D '' l 0xab00bd 0 \
D '' l 0xab00bd 0 \
D '' l 0xab00bd 2 0.35305 0 2.12857 0 \
D 'foreach (c : Child )( c.id)' l 0xb000b8 0 \
D '' l 0xb000b8 0 \
D '' l 0xb000b8 0 \
D '' l 0xb000b8 0 \
D '' l 0xb000b8 0 \
D '' l 0xb000b8 2 0.593112 0 1.06812 0 \
D 'foreach (c : Child )( c.id)' l 0xb500b4 0 \
D '' l 0xb500b4 0 \
D '' l 0xb500b3 0 \
D '' l 0xb500b3 0 \
D '' l 0xb500b3 0 \
D '' l 0xb500b4 2 0.740118 0 3.37872 0 \
D 'foreach (c : Child )( c.id)' l 0xba00ae 0 \
D '' l 0xba00af 0 \
D '' l 0xba00af 0 \
D '' l 0xba00af 0 \
D '' l 0xba00af 0 \
D '' l 0xba00af 2 1.0088 0 2.08528 0 \
D 'foreach (c : Child )( c.id)' l 0xbf00a9 0 \
D '' l 0xbf00a9 0 \
D '' l 0xbf00a9 0 \
D '' l 0xbf00a9 0 \
D '' l 0xbf00a9 0 \
D '' l 0xbf00a9 2 1.20407 0 1.79788 0 \
D 'foreach (c : Child )( c.id)' l 0xc400a3 0 \
D '' l 0xc400a4 0 \
D '' l 0xc400a3 0 \
D '' l 0xc400a3 0 \
D '' l 0xc400a3 0 \
D '' l 0xc400a3 2 3.15853 0 4.07796 0 \
D 'foreach (c : Child )( c.id)' l 0xc9009d 0 \
D '' l 0xc9009d 0 \
D '' l 0xc9009d 0 \
D '' l 0xc9009d 0 \
D '' l 0xc9009d 0 \
D '' l 0xc9009d 2 3.18469 0 5.7389 0 \
D 'foreach (c : Child )( c.id)' l 0xce0096 0 \
D '' l 0xce0096 0 \
D '' l 0xce0096 0 \
D '' l 0xce0096 0 \
D '' l 0xce0097 0 \
D '' l 0xce0096 2 3.21472 0 6.07682 0 \
D 'foreach (c : Child )( c.id)' l 0xd3008f 0 \
D '' l 0xd3008f 0 \
D '' l 0xd3008f 0 \
D '' l 0xd3008f 0 \
D '' l 0xd3008f 0 \
D '' l 0xd3008f 2 3.39364 0 3.69364 0 \
D 'foreach (c : Child )( c.id)' l 0xd80088 0 \
D '' l 0xd80087 0 \
D '' l 0xd80087 0 \
D '' l 0xd80088 0 \
D '' l 0xd80087 0 \
D '' l 0xd80087 2 4.35766 0 5.15927 0 \
D 'foreach (c : Child )( c.id)' l 0xdd007f 0 \
D '' l 0xdd007f 0 \
D '' l 0xdd007f 0 \
D '' l 0xdd007f 0 \
D '' l 0xdd007f 0 \
D '' l 0xdd007f 2 5.18905 0 5.35572 0 \
D 'foreach (c : Child )( c.id)' l 0xe20076 0 \
D '' l 0xe20076 0 \
D '' l 0xe20076 0 \
D '' l 0xe20076 0 \
D '' l 0xe20076 0 \
D '' l 0xe20076 2 5.55254 0 6.10204 0 \
D 'foreach (c : Child )( c.id)' l 0xe7006d 0 \
D '' l 0xe7006d 0 \
D '' l 0xe7006d 0 \
D '' l 0xe7006d 0 \
D '' l 0xe7006d 0 \
D '' l 0xe7006d 2 5.71938 0 6.62211 0 \
D 'foreach (c : Child )( c.id)' l 0xeb0062 0 \
D '' l 0xeb0062 0 \
D '' l 0xeb0062 0 \
D '' l 0xeb0062 0 \
D '' l 0xeb0062 0 \
D '' l 0xeb0062 2 6.82901 0 9.07818 0 \
D 'foreach (c : Child )( c.id)' l 0xf00057 0 \
D '' l 0xf00058 0 \
D '' l 0xef0058 0 \
D '' l 0xef0058 0 \
D '' l 0xf00057 0 \
D '' l 0xf00057 2 6.89596 0 8.10949 0 \
D 'foreach (c : Child )( c.id)' l 0xf3004c 0 \
D '' l 0xf3004d 0 \
D '' l 0xf3004c 0 \
D '' l 0xf3004c 0 \
D '' l 0xf3004d 0 \
D '' l 0xf3004c 2 7.00456 0 7.1447 0 \
D 'foreach (c : Child )( c.id)' l 0xf70041 0 \
D '' l 0xf70040 0 \
D '' l 0xf70041 0 \
D '' l 0xf70040 0 \
D '' l 0xf70041 0 \
D '' l 0xf70040 2 7.57113 0 8.93157 0 \
D 'foreach (c : Child )( c.id)' l 0xfa0034 0 \
D '' l 0xfa0034 0 \
D '' l 0xfa0034 0 \
D '' l 0xfa0035 0 \
D '' l 0xfa0034 0 \
D '' l 0xfa0033 2 8.34229 0 9.62067 0 \
D 'foreach (c : Child )( c.id)' l 0xfc0028 0 \
D '' l 0xfc0027 0 \
D '' l 0xfc0028 0 \
D '' l 0xfc0028 0 \
D '' l 0xfc0027 0 \
D '' l 0xfc0028 2 8.69219 0 9.25193 0 \
D 'foreach (c : Child )( c.id)' l 0xfe001b 0 \
D '' l 0xfe001b 0 \
D '' l 0xfe001a 0 \
D '' l 0xfe001a 0 \
D '' l 0xfe001b 0 \
D '' l 0xfe001b 2 8.99987 0 9.7131 0 \
D 'foreach (c : Child )( c.id)' l 0xff000d 0 \
D '' l 0xff000d 0 \
D '' l 0xff000e 0 \
D '' l 0xff000e 0 \
D '' l 0xff000e 0 \
D '' l 0xff000d 2 9.26424 0 10.1655 0 \
