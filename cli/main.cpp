// rectcalc: the rectifier report from the command line. See rectcalc(1).
#include "commands.h"

int main(int argc, char** argv) {
    return korvan::rectcalc::Main(argc, argv);
}
