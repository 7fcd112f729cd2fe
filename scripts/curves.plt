# SPDX-License-Identifier: MIT
# The reference curves of 06.dat as lines and the scaled samples of 06.exp as points.
# Run in the directory that holds both tables; writes curves.png there.
set terminal pngcairo enhanced size 800,600 font 'Arial,12'
set output 'curves.png'
set title 'Reference curves (06.dat) and scaled samples (06.exp)'
set xlabel 'x = 0.2 (i - 1)'
set ylabel 'y'
set grid
set key below box
set bmargin 5.5
set xrange [0:10]
set yrange [-1.1:1.1]
plot '06.dat' using 1:2 with lines lw 2 lc rgb '#1f77b4' title 'sin(√i)', \
     ''       using 1:3 with lines lw 2 lc rgb '#d62728' title 'cos(i^{0.8})', \
     '06.exp' using 1:2 with points pt 7 ps 0.8 lc rgb '#1f77b4' title 'r_i sin(√i)', \
     ''       using 1:3 with points pt 5 ps 0.8 lc rgb '#d62728' title 'r_i cos(i^{0.8})'
