# Plots the peak-to-peak ripple against the capacitance for the five
# circuits, from rectcalc design ranges given as the datablocks $half_wave,
# $full_wave, $bridge, $three_phase_half_wave and $three_phase_bridge (CSV:
# cap_F, load_voltage_average_V, load_voltage_max_V, load_voltage_min_V,
# ripple_peak_to_peak_V, ...).
set terminal pngcairo size 900,560 font "DejaVu Sans,11"
set output "docs/design-ripple.png"
set datafile separator comma
set title "Ripple against the capacitor: 12 V per winding or phase, 0.7 V diodes, 0.3 Ω windings, 47 Ω load"
set xlabel "capacitance (F)"
set ylabel "ripple, peak to peak (V)"
set logscale xy
set xrange [1e-5:0.1]
set format x "%.0s%c"
set format y "%g"
set grid xtics ytics mxtics mytics
set key top right box opaque
plot $half_wave every ::1 using 1:5 with lines linewidth 2 lc rgb "#9467bd" title "half-wave", \
     $full_wave every ::1 using 1:5 with lines linewidth 2 lc rgb "#2ca02c" title "full-wave", \
     $bridge every ::1 using 1:5 with lines linewidth 2 dashtype 2 lc rgb "#1f77b4" title "bridge", \
     $three_phase_half_wave every ::1 using 1:5 with lines linewidth 2 lc rgb "#ff7f0e" title "three-phase half-wave", \
     $three_phase_bridge every ::1 using 1:5 with lines linewidth 2 lc rgb "#d62728" title "three-phase bridge"
