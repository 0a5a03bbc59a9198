# The version of the programs and the package: the one place that holds it.
# Included before project(), by the native build and by the WebAssembly build.
# data/changelog's first entry must name the same version.
set(KORVAN_VERSION 1.1.0)
