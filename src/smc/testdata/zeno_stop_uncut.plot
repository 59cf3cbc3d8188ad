P 'Simulations (20)' 'time' 'value'\
D 'n' l 0xff0000 2 0 0 3 0 \
D '' l 0xff0000 2 0 0 3 0 \
D '' l 0xff0000 2 0 0 3 0 \
D '' l 0xff0000 2 0 0 3 0 \
D '' l 0xff0000 4 0 0 1 0 1 0 1 1 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
D '' l 0xff0000 0 \
