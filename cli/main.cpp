// spektrum-cli: the core without a window. Each command registers itself from
// its own file (cli/cmd_<name>.cpp); add one line below for a new one.
#include <CLI/CLI.hpp>

#include "cli/cli.h"
#include "spektrum_version.h"

namespace {
constexpr const char* kUsage =
    "usage: spektrum-cli COMMAND [options]\n"
    "commands:\n"
    "  read FILE [--type mca|spm|xds]        read a spectrum, print it as JSON\n"
    "  plot FILE --out OUT.svg [--lo A --hi B] [--type T] [--peaklist LIST.cs\n"
    "      [--calib AA,BB,CC] [--sigma KEV]]\n"
    "                                        draw the main plot of a range as SVG\n"
    "  fit FILE (--lo L --hi H [--mode M] [--widen W] | --energy E) [--type T]\n"
    "      [--calib AA,BB,CC] [--width SLOPE,CONST]\n"
    "                                        fit one Gaussian peak, print JSON\n"
    "  calibrate FILE --method U|U-Th|K-511|Eu152|Th-K|U-Th-K [--type T] [--gain G]\n"
    "                                        calibrate from known lines, print JSON\n"
    "  analyse JOB... [--type T] [--quiet] [--jobs N]\n"
    "                                        run analysis job files: fitres.txt, fres_exc.txt\n"
    "  peaks FILE [--type T] [--calib AA,BB,CC] [--width SLOPE,CONST]\n"
    "      [--lo E1 --hi E2] [--alpha A]    find and fit the peaks, print JSON\n"
    "  convert FILE --to spm|n42|csv OUT [--type T]\n"
    "                                        write the spectrum in another format\n"
    "  efficiency FILE --certificate CERT [--background BG] [--out EFF.json] ...\n"
    "                                        efficiency curve from a certified source\n"
    "  activity FILE --efficiency EFF.json [--background BG] [--nuclides A,B] ...\n"
    "                                        activities of nuclides, print JSON\n"
    "  peak-to-total FILE:NUCLIDE... [--background BG] [--out PT.json] ...\n"
    "                                        peak-to-total curve from point sources\n"
    "  qc [--history FILE] [--detector NAME] [--from DATE --to DATE] --out QC.html\n"
    "                                        control charts of the measurement history\n"
    "  --version                             print the version\n"
    "'spektrum-cli COMMAND --help' explains one command.\n"
    "Messages go to stderr as 'message: TEXT'. Exit status: 0 done, 1 usage,\n"
    "2 file not read, fit window refused, calibration not made, job stopped,\n"
    "no efficiency curve made, no activity computed, no peak search possible or\n"
    "no control chart made. A measurement history that cannot be written is a\n"
    "'message:' line and leaves the status alone.\n";
}  // namespace

int main(int argc, char** argv) {
  using namespace spk::cli;
  CLI::App app("spektrum-cli", "spektrum-cli");
  app.set_version_flag("--version", "spektrum-cli " SPEKTRUM_VERSION);
  addReadCommand(app);
  addPlotCommand(app);
  addFitCommand(app);
  addConvertCommand(app);
  addCalibrateCommand(app);
  addAnalyseCommand(app);
  addEfficiencyCommand(app);
  addActivityCommand(app);
  addPeaksCommand(app);
  addPeakToTotalCommand(app);
  addQcCommand(app);
  return run(app, argc, argv, kUsage);
}
