// Numbers on the command line: every command takes and refuses the same
// texts for the same kind of value (a list AA,BB,CC, a pair SLOPE,CONST, a
// number, a whole number), blanks around the numbers and commas included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/files.h"

namespace {

using spk::test::CliRun;

// The kinds of value, each with texts every command must take (`good`) and
// texts it must refuse (`bad`). The lists' texts are the same for every
// option of that kind.
struct Kind {
  std::vector<std::string> good, bad;
};

const Kind kTriple{{"0.73, 0,0", "0.73,0,0", " 0.73 , 0 , 0 ", "+0.73,-1e-3,0.", "7.3E-1,.5,0"},
                   {"a,b", "1,,2", "", "nan", "nan,0,0", "inf,0,0", "0.73,0", "0.73,0,0,", "0.73,0,0,0",
                    ",0.73,0,0", "0x1p-1,0,0", "0.73;0;0", "0.73,0,0 x", "0.7 3,0,0", "1e,0,0"}};
const Kind kPair{{"0.0003, 0.45", "0.0003,0.45", " 0.0003 ,0.45 "},
                 {"a,b", "1,,2", "", "nan", "0.73, 0,0", "0.0003", "0.0003,nan", "0.0003,0.45,"}};

// A number option whose good value is `value`.
Kind number(const std::string& value) {
  return {{value, " " + value, value + " ", "\t" + value},
          {"a", "", " ", "nan", "inf", "-inf", value + ",", "," + value, "1,,2", "0x10", value + "x", "1e"}};
}
// A whole-number option whose good value is `value`.
Kind whole(const std::string& value) {
  Kind k = number(value);
  k.bad.push_back(value + ".5");
  k.bad.push_back(value + "e0");
  return k;
}

struct Option {
  std::string command;  // the command and the other options it needs, OPTION VALUE appended
  std::string name;
  Kind kind;
};

class CliNumbers : public ::testing::Test {
 protected:
  CliRun run(const std::string& args) { return spk::test::runCli(args, dir / "run"); }
  spk::test::TempFolder dir{"spk_cli_numbers_"};
};

TEST_F(CliNumbers, EveryCommandReadsTheSameNumbers) {
  // No file is read before the options are checked: a missing one shows a
  // taken value by an exit other than the usage error.
  const std::string f = "\"" + (dir / "none.spm").string() + "\"";
  const std::string svg = " --out \"" + (dir / "p.svg").string() + "\"";
  const std::vector<Option> options = {
      {"fit " + f + " --lo 1 --hi 9", "--calib", kTriple},
      {"fit " + f + " --lo 1 --hi 9", "--width", kPair},
      {"fit " + f + " --hi 9", "--lo", whole("1")},
      {"fit " + f + " --lo 1 --hi 9", "--mode", whole("3")},
      {"fit " + f, "--energy", number("661.7")},
      {"peaks " + f, "--calib", kTriple},
      {"peaks " + f, "--width", kPair},
      {"peaks " + f + " --hi 900", "--lo", number("100")},
      {"peaks " + f, "--alpha", number("0.05")},
      {"plot " + f + svg + " --peaklist l.cs", "--calib", kTriple},
      {"plot " + f + svg + " --peaklist l.cs", "--sigma", number("0.2")},
      {"plot " + f + svg + " --hi 900", "--lo", number("100")},
      {"calibrate " + f + " --method U", "--gain", number("1.5")},
      {"efficiency " + f + " --certificate c.cert", "--calib", kTriple},
      {"efficiency " + f + " --certificate c.cert --background b.spm", "--background-calib", kTriple},
      {"efficiency " + f + " --certificate c.cert", "--width", kPair},
      {"efficiency " + f + " --certificate c.cert", "--degree", whole("3")},
      {"activity " + f + " --efficiency e.json", "--calib", kTriple},
      {"activity " + f + " --efficiency e.json", "--width", kPair},
      {"activity " + f + " --efficiency e.json", "--mass", number("0.5")},
      {"activity " + f + " --efficiency e.json", "--alpha", number("0.05")},
      {"peak-to-total " + f + ":Cs-137", "--calib", kTriple},
      {"peak-to-total " + f + ":Cs-137", "--width", kPair},
      {"peak-to-total " + f + ":Cs-137", "--threshold", number("30")},
      {"analyse \"" + (dir / "none.ana").string() + "\"", "--jobs", whole("2")},
      {"analyse \"" + (dir / "none.ana").string() + "\" --report r.html", "--alpha", number("0.05")},
      {"qc --json --history \"" + (dir / "none.sqlite").string() + "\"", "--lang", whole("2")},
  };
  for (const Option& o : options) {
    const std::string command = o.command.substr(0, o.command.find(' '));
    // A refusal names the option first: "spektrum-cli fit: --calib needs ...".
    const std::string fault = "spektrum-cli " + command + ": " + o.name;
    for (const std::string& v : o.kind.good) {
      const CliRun r = run(o.command + " " + o.name + " \"" + v + "\"");
      EXPECT_EQ(r.err.find(fault), std::string::npos) << o.command << " " << o.name << " '" << v << "'\n" << r.err;
      EXPECT_NE(r.status, 1) << o.command << " " << o.name << " '" << v << "'\n" << r.err;
    }
    for (const std::string& v : o.kind.bad) {
      const CliRun r = run(o.command + " " + o.name + " \"" + v + "\"");
      EXPECT_NE(r.err.find(fault), std::string::npos) << o.command << " " << o.name << " '" << v << "'\n" << r.err;
      EXPECT_EQ(r.status, 1) << o.command << " " << o.name << " '" << v << "'";
      EXPECT_TRUE(r.out.empty()) << o.command << " " << o.name << " '" << v << "'";
    }
  }
}

}  // namespace
