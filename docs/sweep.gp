# Plots a rectcalc sweep over the load resistance, given as the datablock
# $sweep (CSV: res_ohm, load_voltage_V, load_current_A, ..., transformer_rating_VA,
# error).
set terminal pngcairo size 900,560 font "DejaVu Sans,11"
set output "docs/sweep-load-resistance.png"
set datafile separator comma
set title "Bridge rectifier, 12 V secondary, 0.7 V diode drop"
set xlabel "load resistance (Ω)"
set logscale xy
set format x "%g"
set format y "%g"
set grid xtics ytics mxtics mytics
set key top right box opaque
plot $sweep every ::1 using 1:2 with lines linewidth 2 title "load voltage (V)", \
     $sweep every ::1 using 1:3 with lines linewidth 2 title "load current (A)", \
     $sweep every ::1 using 1:9 with lines linewidth 2 title "transformer rating (VA)"
