# Plots one period from rectcalc design --waveform, given as the datablock
# $waveform (CSV: time, load_voltage, diode_current, winding_current,
# source_voltage_1).
set terminal pngcairo size 900,560 font "DejaVu Sans,11"
set output "docs/design-waveform.png"
set datafile separator comma
set title "Bridge rectifier, 12 V 50 Hz, 0.7 V and 20 mΩ diodes, 0.3 Ω winding, 2200 µF, 47 Ω"
set xlabel "time (ms)"
set ylabel "voltage (V)"
set y2label "current (A)"
set ytics nomirror
set y2tics
set yrange [-18:18]
set y2range [-3:3]
set grid xtics ytics
set key bottom left box opaque
plot $waveform every ::1 using ($1*1000):5 with lines linewidth 1 dashtype 2 lc rgb "#888888" title "winding voltage", \
     $waveform every ::1 using ($1*1000):2 with lines linewidth 2 lc rgb "#1f77b4" title "load voltage", \
     $waveform every ::1 using ($1*1000):4 axes x1y2 with lines linewidth 1.5 lc rgb "#2ca02c" title "winding current", \
     $waveform every ::1 using ($1*1000):3 axes x1y2 with lines linewidth 2 lc rgb "#d62728" title "current of one diode"
