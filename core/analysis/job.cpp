// Running an analysis job: the records in order, each spectrum read through
// the main window's text boxes, calibrated by its mode, every line fitted with
// the batch driver, and the rows of "fitres.txt" and "fres_exc.txt" written
// and flushed one by one.
#include "core/analysis/job.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string>

#include "core/activity/efficiency_file.h"
#include "core/activity/matrix_correction.h"
#include "core/analysis/job_results.h"
#include "core/calib/known_lines.h"
#include "core/fit/calibration.h"
#include "core/fit/drivers.h"
#include "core/fit/fit_plot.h"
#include "core/fit/minimiser.h"
#include "core/fit/uncertainty.h"
#include "core/io/spectrum_import.h"
#include "core/nuclide/decay.h"
#include "core/nuclide/nuclide_library.h"
#include "core/nuclide/time_point.h"
#include "core/peaksearch/peak_search.h"
#include "core/session/session.h"
#include "core/text/format.h"
#include "core/text/rounding.h"

namespace spk {

int JobSpectrumResult::fittedCount() const {
  int n = 0;
  for (const JobLineResult& l : lines)
    if (l.fitted) ++n;
  return n;
}

void evaluateActivity(JobLineResult& l, double t, double m) {
  l.netRate = l.netArea / t - l.bkgRate;
  const double a = l.netRate / l.efficiency / l.yield;
  const double sigmaRate = l.netAreaErr / t;
  const double u =
      std::sqrt(l.bkgRateErr * l.bkgRateErr + sigmaRate * sigmaRate) / l.efficiency / l.yield;
  l.activity = 1000 * a / m * l.decayCorrection;
  l.activityErr = 1000 * u / m * l.decayCorrection;
}

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string recordName(const std::string& jobPath, int line, const std::string& keyword) {
  return jobPath + ", " + std::to_string(line) + ". sor, \"" + keyword + "\" rekord";
}

void setLabel8Colour(Session& s, std::uint32_t colour) {
  s.form1["Label8"].foreColour = colour;
  s.notify("Form1");
}

// Calibration of a spectrum by its mode: 1 thorium-potassium, 2 uranium-
// thorium, 3 uranium-thorium-potassium, 4 potassium and 511 keV, 5
// europium-152; any other mode keeps the calibration in force. True when a
// new calibration was set.
bool calibrateByMode(Session& s, double mode) {
  if (mode == 1) return thkecalb(s);
  if (mode == 2) return form1::uthcal_Click(s);
  if (mode == 3) return uecalb(s);
  if (mode == 4) return form1::annk_Click(s);
  if (mode == 5) return form1::europiumst_Click(s);
  return false;
}

// Reads the spectrum `file` of the job's folder through the text boxes, as
// the main window does: the folder into Text1, the name into Text2, whose
// change reads the file. A name equal to the one shown reads nothing when
// the store holds that very file. A file that cannot be read leaves the
// boxes showing the spectrum still in memory, so that it is never taken for
// the file that failed, now or in a later job.
enum class ReadOutcome { Read, Reused, Failed };
ReadOutcome readSpectrum(Session& s, const std::string& file) {
  const std::string before1 = s.form1.get("Text1").caption;
  const std::string before2 = s.form1.get("Text2").caption;
  form1::setText1(s, s.jobFolder);
  const bool sameName = s.form1.get("Text2").caption == file;
  if (sameName && s.spectrumPath == s.jobFolder + file) return ReadOutcome::Reused;
  bool ok = false;
  if (sameName) {
    // The same name, but the store holds another file (another folder, or a
    // read of this name that failed earlier): read it.
    ok = form1::adatbeo(s);
  } else {
    s.form1["Text2"].caption = file;
    s.notify("Form1");
    ok = form1::adatbeo(s);
  }
  if (ok) return ReadOutcome::Read;
  s.form1["Text1"].caption = before1;
  s.form1["Text2"].caption = before2;
  s.notify("Form1");
  return ReadOutcome::Failed;
}

class JobRun {
 public:
  JobRun(Session& s, const JobOptions& o) : s_(s), opt_(o) {}
  JobResult run();

 private:
  bool applyRecord(const JobRecord& r);
  bool spectrum(const JobRecord& r);
  void fitLines(JobSpectrumResult& sp);
  void keepFitDetails(JobLineResult& l);
  void findMultiplet(JobLineResult& l);
  bool writeRows(const JobSpectrumResult& sp);
  void fail(const std::string& message);
  void tellNotes(const std::vector<JobNote>& notes);
  // Why a job that tried lines fitted none of them, or empty when it fitted one.
  std::string whyNothingFitted() const;
  // A spectrum's efficiencies as its activities will use them: fractions
  // above 0 and at most 1. Empty when they are; else what is wrong.
  std::string badEfficiency() const;
  // With an efficiency file in force: each line's efficiency from its curve
  // (times a sample's absorption in the "vonal2" form). Empty when every line
  // lies in the curve's range; else which one does not.
  std::string curveEfficiencies(const JobRecord& r);
  // With a reference time in force, for a sample: each line's decay
  // correction from the measurement's start to it. Empty when done; else
  // what is missing.
  std::string decayCorrections(JobSpectrumResult& sp);
  // A result file that took no record: which one and why.
  void failedWrite();
  void finish();

  Session& s_;
  const JobOptions& opt_;
  JobResult res_;
  ResultFiles files_;
  // Background rates and their uncertainties by line; they live for one job.
  std::array<float, kMaxJobLines + 1> bkgRate_{};
  std::array<double, kMaxJobLines + 1> bkgRateError_{};
  std::array<double, kMaxJobLines + 1> bkgTime_{};
  JobBudget budget_;
  std::string detector_;  // a "detektor" record in force
  bool calibrationGiven_ = false;
  int spectrumIndex_ = 0;
  // "hatasfokfajl": the curve in force (curveIndex_ its place in
  // res_.efficiencyFiles, -1 while efficiencies are typed) and each line's
  // relative uncertainty from it.
  EfficiencyFile curve_;
  int curveIndex_ = -1;
  std::array<double, kMaxJobLines + 1> curveRel_{};
  std::array<double, kMaxJobLines + 1> coincidence_{};  // 0: no factor
  std::array<double, kMaxJobLines + 1> coincidenceUnc_{};
  std::array<std::string, kMaxJobLines + 1> coincidenceNote_{};
  // "minta": the samples' matrix in force and, once worked out for the
  // container of the curve in force, the transfer from the curve's matrix;
  // each line's self-absorption factor (0: none).
  bool hasMatrix_ = false;
  Geometry sampleMatrix_;
  std::optional<MatrixCorrection> matrix_;
  std::array<double, kMaxJobLines + 1> selfAttenuation_{};
  // "referencia": the reference time in force, if any, and each line's
  // decay correction for the spectrum being evaluated.
  bool hasReference_ = false;
  std::string referenceText_;
  Moment reference_;
  std::array<double, kMaxJobLines + 1> decay_{};
  std::array<double, kMaxJobLines + 1> decayUnc_{};
  std::array<std::string, kMaxJobLines + 1> decayNuclide_{};
};

void JobRun::fail(const std::string& message) {
  res_.end = JobResult::End::Failed;
  res_.error = message;
  s_.ui().message(message, Buttons::Ok);
}

void JobRun::tellNotes(const std::vector<JobNote>& notes) {
  // A file full of stray fields says the first ones and how many more.
  constexpr std::size_t kTold = 20;
  for (std::size_t i = 0; i < notes.size() && i < kTold; ++i) {
    const JobNote& n = notes[i];
    const std::string where = n.keyword.empty()
                                  ? res_.jobPath + ", " + std::to_string(n.line) + ". sor"
                                  : recordName(res_.jobPath, n.line, n.keyword);
    s_.ui().message(where + ": " + n.text, Buttons::Ok);
  }
  if (notes.size() > kTold)
    s_.ui().message(res_.jobPath + ": további " + std::to_string(notes.size() - kTold) +
                        " helyen kihagyott mezők",
                    Buttons::Ok);
}

std::string JobRun::whyNothingFitted() const {
  bool tried = false, startUpWidth = true;
  for (const JobSpectrumResult& sp : res_.spectra) {
    for (const JobLineResult& l : sp.lines) {
      if (l.fitted) return {};
      if (!l.attempted) continue;
      tried = true;
      if (sp.widthSlope != 1.0f || sp.widthConst != 0.0f) startUpWidth = false;
    }
  }
  if (!tried) return {};
  std::string why = "az ana-fájl egyetlen vonalat sem illesztett: " + res_.jobPath + ": ";
  if (startUpWidth)
    return why +
           "nincs megadva szélességfüggvény (az induló σ = E keV mellett minden illesztési "
           "ablak túl széles); adja meg \"szelesseg, a, b\" rekorddal (σ = a·E + b keV), vagy "
           "kalibrálja a spektrumot 1-5. móddal";
  return why + "egyik vonal ablakában sem született eredmény (a vonalak a spektrumon kívül "
               "esnek, vagy nem illik a kalibráció?)";
}

std::string JobRun::badEfficiency() const {
  const int n = std::clamp<int>(s_.lineCount, 0, kMaxJobLines);
  for (int i = 1; i <= n; ++i) {
    const float e = s_.lineEfficiency[i];
    if (!(e >= std::numeric_limits<float>::min() && e <= 1.0f))
      return "a(z) " + std::to_string(i) + ". vonal hatásfoka nem 0 és 1 közötti: " +
             generalFormat(e) + (e == 0 ? " (egy hatasfok rekord sem adta meg)" : "");
  }
  return {};
}

std::string JobRun::curveEfficiencies(const JobRecord& r) {
  const JobEfficiencyFile& info = res_.efficiencyFiles[static_cast<std::size_t>(curveIndex_)];
  const EfficiencyCurve curve = curve_.curve();
  const int n = std::clamp<int>(s_.lineCount, 0, kMaxJobLines);
  for (int i = 1; i <= n; ++i) {
    const double E = s_.lineEnergy[i];
    // Beyond its points a polynomial in ln E soon runs away: no value is
    // given there rather than a guess.
    if (!(E >= info.energyMin && E <= info.energyMax))
      return "a(z) " + std::to_string(i) + ". vonal (" + generalFormat(s_.lineEnergy[i]) +
             " keV) a hatásfokgörbe tartományán (" + generalFormat(info.energyMin) + "–" +
             generalFormat(info.energyMax) + " keV) kívül esik: " + info.given;
    double eff = curve.efficiency(E);
    if (r.hasX && s_.lineListForm == 1) eff *= std::exp(-r.x * s_.attenuation[i]);
    const auto k = static_cast<std::size_t>(i);
    curveRel_[k] = curve.lnEfficiencyUnc(E);
    coincidence_[k] = 0;
    coincidenceUnc_[k] = 0;
    coincidenceNote_[k].clear();
    selfAttenuation_[k] = 0;
    if (curve_.peakToTotal) {
      // The line's nuclide as a "nuklid" record gave it; a line of a cascade
      // takes the summing factor of the curve's geometry.
      const Nuclide* nuclide = nullptr;
      for (const JobNuclide& jn : res_.nuclides)
        for (std::size_t j = 0; j < jn.lines.size(); ++j)
          if (jn.lines[j] == i && jn.energies[j] == s_.lineEnergy[k] && !nuclide)
            nuclide = builtinNuclideLibrary().find(jn.name);
      const EmissionLine* line = nuclide ? nuclide->lineAt(E, 1.0) : nullptr;
      if (line && line->cascade) {
        const CoincidenceFactor cf = coincidenceFactor(
            *nuclide, E, summingEfficiencies(curve, info.energyMin, info.energyMax, *curve_.peakToTotal));
        if (cf.ok) {
          eff *= cf.factor;
          coincidence_[k] = cf.factor;
          coincidenceUnc_[k] = cf.factorUnc;
          curveRel_[k] = std::hypot(curveRel_[k], cf.factorUnc / cf.factor);
        } else {
          coincidenceNote_[k] = cf.why;
        }
      }
    }
    if (hasMatrix_ && !r.background) {
      if (!matrix_) {
        Geometry sample = curve_.geometry;
        sample.density = sampleMatrix_.density;
        sample.composition = sampleMatrix_.composition;
        MatrixCorrectionOutcome mc = matrixCorrection(curve_.geometry, sample);
        if (!mc.ok) return "a minta mátrixa (minta) nem vihető át: " + mc.why;
        matrix_ = std::move(mc.correction);
      }
      const Attenuation f = matrix_->factor(E);
      if (!f.ok)
        return "a(z) " + std::to_string(i) + ". vonal (" + generalFormat(s_.lineEnergy[i]) +
               " keV) önabszorpciós tényezője nem számítható: " + f.why;
      eff *= f.value;
      selfAttenuation_[k] = f.value;
    }
    s_.lineEfficiency[i] = static_cast<float>(eff);
  }
  return {};
}

std::string JobRun::decayCorrections(JobSpectrumResult& sp) {
  const std::string& startText = s_.fileInfo.startTime;
  if (startText.empty())
    return "a spektrumfájlban nincs a mérés kezdete, így az aktivitás nem számolható át a "
           "referenciaidőre (" + referenceText_ + "): " + s_.jobFolder + sp.file;
  const std::optional<Moment> start = resolveTime(startText, std::nullopt);
  if (!start)
    return "a spektrumfájl kezdőideje nem ÉÉÉÉ-HH-NNTÓÓ:PP:MM alakú idő: " + startText;
  const NuclideLibrary& library = builtinNuclideLibrary();
  const int n = std::clamp<int>(s_.lineCount, 0, kMaxJobLines);
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::string line = "a(z) " + std::to_string(i) + ". vonal (" +
                             generalFormat(s_.lineEnergy[k]) + " keV)";
    // The nuclide of a line is the one a "nuklid" record gave it while the
    // line list in force was read (the same number and energy).
    const Nuclide* nuclide = nullptr;
    for (const JobNuclide& jn : res_.nuclides) {
      for (std::size_t j = 0; j < jn.lines.size(); ++j) {
        if (jn.lines[j] != i || jn.energies[j] != s_.lineEnergy[k]) continue;
        const Nuclide* found = library.find(jn.name);
        if (!found)
          return line + " nuklidja, " + jn.name +
                 ", nincs a nuklidkönyvtárban: a felezési ideje nem ismert, az aktivitás nem "
                 "számolható át a referenciaidőre";
        if (nuclide && nuclide != found)
          return line + " két nuklidhoz is tartozik (" + nuclide->name + ", " + found->name +
                 "): nem tudni, melyik felezési idejével számoljon át a referenciaidőre";
        nuclide = found;
      }
    }
    if (!nuclide)
      return line + " egyik nuklid rekordban sem szerepel: a felezési ideje nem ismert, az "
                    "aktivitás nem számolható át a referenciaidőre";
    const DecayCorrection d =
        decayCorrection(nuclide->halfLife, nuclide->halfLifeUnc, start->utc - reference_.utc, 0);
    if (!d.ok) return line + ", " + nuclide->name + ": " + d.why;
    // From the start back (or on) to the reference: the inverse of the decay
    // from the reference to the start, with the same relative uncertainty.
    decay_[k] = 1 / d.decayFactor;
    decayUnc_[k] = decay_[k] * d.decayFactorUnc / d.decayFactor;
    decayNuclide_[k] = nuclide->name;
  }
  sp.decayCorrected = true;
  sp.referenceTime = isoText(reference_.utc, reference_.offsetMinutes);
  sp.startTime = isoText(start->utc, start->offsetMinutes);
  sp.startZone = zoneNote(*start);
  return {};
}

void JobRun::failedWrite() {
  fail("az eredményfájl írása nem sikerült: " + files_.failedPath() + ": " + files_.why());
}

void JobRun::finish() {
  std::vector<DriftInput> natural;
  for (const JobSpectrumResult& sp : res_.spectra) natural.push_back({sp.file, sp.naturalLines});
  res_.drift = compareDrift(natural);
  setLabel8Colour(s_, res_.end == JobResult::End::Failed ? kJobFailedColour : kJobDoneColour);
  s_.displayMode = 1;
  // The job's calibration is put down to it now; a later change is not.
  form1::trackCalibration(s_);
  form1::declareCalibration(s_, CalibrationSource::None);
}

JobResult JobRun::run() {
  res_.jobPath = s_.jobFolder + s_.jobFileName;
  std::string text, why;
  if (!readWholeFile(res_.jobPath, text, &why)) {
    // Nothing started: the result files of an earlier job stay as they were.
    fail("az ana-fájl nem olvasható: " + res_.jobPath + ": " + why);
    setLabel8Colour(s_, kJobFailedColour);
    return res_;
  }

  const ParsedJob job = parseJob(text, s_.lineCount, s_.lineListForm == 1);
  res_.spectrumTotal = job.spectrumCount();
  // A file without a single record (a spectrum chosen by mistake, an empty
  // file) is no job: nothing starts, and the result files of an earlier job
  // stay as they were.
  if (job.ok && job.records.empty()) {
    fail("nem ana-fájl: " + res_.jobPath + ": egyetlen rekord sincs benne (vonal, ter, hatter, ...)");
    setLabel8Colour(s_, kJobFailedColour);
    return res_;
  }

  // The line tables of the previous job are cleared; the count stays.
  const int previous = std::clamp<int>(s_.lineCount, 0, kMaxJobLines);
  for (int i = 1; i <= previous; ++i) {
    s_.lineEnergy[i] = 0;
    s_.lineEfficiency[i] = 0;
    s_.lineYield[i] = 0;
  }
  setLabel8Colour(s_, kJobRunningColour);
  tellNotes(job.notes);
  // Whatever calibration the records leave is the job's.
  form1::declareCalibration(s_, CalibrationSource::Job, s_.jobFileName);

  // Both files or neither: a folder that cannot be written is said before
  // any fitting, and the files of an earlier job are then left alone.
  std::string failedPath;
  if (!opt_.writeResults) files_.writeNothing();
  const auto onBusy = [this] {
    if (!opt_.waitForResultFiles) return false;
    s_.ui().message("az eredményfájlokat egy másik futó feladat írja: " + s_.jobFolder +
                        kFitresName + "; az ana-fájl megvárja: " + res_.jobPath,
                    Buttons::Ok);
    return true;
  };
  if (!files_.create(s_.jobFolder, &failedPath, &why, onBusy)) {
    fail("az eredményfájl nem írható: " + failedPath + ": " + why +
         "; az ana-fájl nem fut: " + res_.jobPath);
    finish();
    return res_;
  }
  // The header counts the lines of the previous job, plus one.
  if (!files_.fitresHeader(static_cast<std::int16_t>(s_.lineCount + 1))) {
    failedWrite();
    finish();
    return res_;
  }
  s_.cancelFlag = 0;

  for (const JobRecord& r : job.records) {
    if (s_.cancelFlag == 1) break;
    if (!applyRecord(r)) {
      finish();
      return res_;
    }
  }
  if (s_.cancelFlag == 1) {
    res_.end = JobResult::End::Cancelled;
  } else if (!job.ok) {
    fail("hibás ana-fájl: " + recordName(res_.jobPath, job.errorLine, job.errorKeyword) + ": " +
         job.error);
  } else if (const std::string why = whyNothingFitted(); !why.empty()) {
    // Rows of "nincs eredmény" only: the job did not do what it was for.
    fail(why);
  }
  finish();
  return res_;
}

bool JobRun::applyRecord(const JobRecord& r) {
  switch (r.kind) {
    case JobRecord::Kind::Lines: {
      s_.lineCount = r.n;
      s_.displayMode = r.d != 0 ? 1 : 0;
      form1::setGain(s_, static_cast<float>(r.g / 4000), GainSource::Job, s_.jobFileName);
      for (int i = 1; i <= r.n; ++i) {
        const JobLineSpec& l = r.lines[static_cast<std::size_t>(i - 1)];
        s_.lineEnergy[i] = l.energy;
        s_.lineYield[i] = l.yield;
        s_.lineEfficiency[i] = l.efficiency;
        if (r.selfAbsorption) {
          s_.baseEfficiency[i] = l.baseEfficiency;
          s_.attenuation[i] = l.attenuation;
        }
      }
      s_.lineListForm = r.selfAbsorption ? 1 : 0;
      res_.selfAbsorption = r.selfAbsorption;
      if (!files_.fresExcHeader(s_, r.selfAbsorption)) {
        failedWrite();
        return false;
      }
      return true;
    }
    case JobRecord::Kind::Width:
      s_.widthSlope = static_cast<float>(r.widthSlope);
      s_.widthConst = static_cast<float>(r.widthConst);
      return true;
    case JobRecord::Kind::Calibration:
      s_.aa = r.aa;
      s_.bb = r.bb;
      s_.cc = r.cc;
      calibrationGiven_ = true;
      return true;
    case JobRecord::Kind::Efficiencies:
      // Typed efficiencies take over from a curve.
      curveIndex_ = -1;
      for (std::size_t i = 0; i < r.efficiencies.size(); ++i)
        s_.lineEfficiency[i + 1] = static_cast<float>(r.efficiencies[i]);
      return true;
    case JobRecord::Kind::EfficiencyFile: {
      const bool absolute = !r.file.empty() && r.file.front() == '/';
      const std::string path = absolute ? r.file : s_.jobFolder + r.file;
      const EfficiencyFileOutcome eff = readEfficiencyFile(path);
      if (!eff.ok) {
        fail("az ana-fájl leállt: " + recordName(res_.jobPath, r.line, r.keyword) + ": " + eff.why);
        return false;
      }
      curve_ = eff.file;
      res_.efficiencyFiles.push_back({r.file, path, eff.file.spectrum, eff.file.certificate,
                                      eff.file.referenceTime, eff.file.energyMin,
                                      eff.file.energyMax});
      curveIndex_ = static_cast<int>(res_.efficiencyFiles.size()) - 1;
      matrix_.reset();
      return true;
    }
    case JobRecord::Kind::Matrix:
      hasMatrix_ = true;
      sampleMatrix_.density = r.matrixDensity;
      sampleMatrix_.composition = r.matrixComposition;
      matrix_.reset();
      return true;
    case JobRecord::Kind::Reference:
      hasReference_ = true;
      referenceText_ = r.reference;
      reference_ = Moment{r.referenceUtc, r.referenceZone, ZoneOrigin::Text};
      return true;
    case JobRecord::Kind::Gain: {
      double g = r.g / 4000;
      if (g < 0 || g > 2) g = 1;
      form1::setGain(s_, static_cast<float>(g), GainSource::Job, s_.jobFileName);
      return true;
    }
    case JobRecord::Kind::Display:
      s_.displayMode = r.d != 0 ? 1 : 0;
      return true;
    case JobRecord::Kind::Spectrum:
      return spectrum(r);
    case JobRecord::Kind::Budget:
      budget_ = {r.urelEfficiency, r.urelYield, r.urelMass, r.urelTime};
      return true;
    case JobRecord::Kind::Detector:
      detector_ = r.detector;
      return true;
    case JobRecord::Kind::Nuclide: {
      JobNuclide n{r.nuclide, r.nuclideLines, {}};
      for (int k : r.nuclideLines) n.energies.push_back(s_.lineEnergy[static_cast<std::size_t>(k)]);
      res_.nuclides.push_back(std::move(n));
      return true;
    }
  }
  return true;
}

bool JobRun::spectrum(const JobRecord& r) {
  ++spectrumIndex_;
  JobSpectrumResult sp;
  sp.keyword = r.keyword;
  sp.recordLine = r.line;
  sp.file = r.file;
  sp.background = r.background;
  sp.mode = static_cast<int>(std::clamp(r.mode, -1.0e9, 1.0e9));
  sp.t = r.t;
  sp.m = r.m;
  sp.x = r.x;
  sp.budget = budget_;

  if (r.hasX && s_.lineListForm == 1) {
    const int n = std::clamp<int>(s_.lineCount, 0, kMaxJobLines);
    for (int i = 1; i <= n; ++i)
      s_.lineEfficiency[i] =
          static_cast<float>(s_.baseEfficiency[i] * std::exp(-r.x * s_.attenuation[i]));
  }

  // A sample matrix is carried over from a curve's; typed efficiencies have
  // none to start from.
  if (hasMatrix_ && curveIndex_ < 0 && !r.background) {
    fail("az ana-fájl leállt: " + recordName(res_.jobPath, r.line, r.keyword) +
         ": a minta mátrixa (minta) csak hatásfokfájl (hatasfokfajl) görbéjére vihető át");
    return false;
  }
  if (curveIndex_ >= 0) {
    sp.efficiencyFile = curveIndex_;
    if (const std::string bad = curveEfficiencies(r); !bad.empty()) {
      fail("az ana-fájl leállt: " + recordName(res_.jobPath, r.line, r.keyword) + ": " + bad);
      return false;
    }
  }
  if (const std::string bad = badEfficiency(); !bad.empty()) {
    fail("az ana-fájl leállt: " + recordName(res_.jobPath, r.line, r.keyword) + ": " + bad);
    return false;
  }

  auto t0 = Clock::now();
  const ReadOutcome read = readSpectrum(s_, r.file);
  res_.timings.read += secondsSince(t0);
  if (read == ReadOutcome::Failed) {
    fail("az ana-fájl leállt: " + recordName(res_.jobPath, r.line, r.keyword) +
         ": a spektrum nem olvasható: " + s_.jobFolder + r.file);
    return false;
  }
  sp.reused = read == ReadOutcome::Reused;
  sp.fileStartTime = s_.fileInfo.startTime;
  sp.liveTime = s_.fileInfo.liveTime;
  sp.realTime = s_.fileInfo.realTime;
  sp.detector = !detector_.empty() ? detector_ : s_.fileInfo.detector;
  // A record that left its live time to the file takes it now that the file
  // is read; a file that does not say it stops the job rather than guess.
  if (r.liveFromFile) {
    const std::optional<double> live = s_.fileInfo.liveTime;
    if (!live || !std::isfinite(*live) || !(*live >= std::numeric_limits<double>::min())) {
      fail("az ana-fájl leállt: " + recordName(res_.jobPath, r.line, r.keyword) +
           ": a spektrumfájlban nincs élő idő, így a mérési idő (t) nem vehető a fájlból: " +
           s_.jobFolder + r.file);
      return false;
    }
    sp.t = *live;
  }
  const double t = sp.t;
  // A background holds no source that decayed: its rows stay as counted.
  if (hasReference_ && !r.background) {
    if (const std::string bad = decayCorrections(sp); !bad.empty()) {
      fail("az ana-fájl leállt: " + recordName(res_.jobPath, r.line, r.keyword) + ": " + bad);
      return false;
    }
  }
  // The fit window names the spectrum being evaluated.
  dialog1::nameSpectrum(s_);

  t0 = Clock::now();
  sp.calibrated = calibrateByMode(s_, r.mode);
  if (sp.calibrated) calibrationGiven_ = false;
  sp.calibrationGiven = calibrationGiven_;
  res_.timings.calibrate += secondsSince(t0);
  sp.aa = s_.aa;
  sp.bb = s_.bb;
  sp.cc = s_.cc;
  sp.widthSlope = s_.widthSlope;
  sp.widthConst = s_.widthConst;

  t0 = Clock::now();
  fitLines(sp);
  sp.naturalLines = measureNaturalLines(s_.spectrumCounts, s_.channelCount, s_);
  res_.timings.fit += secondsSince(t0);

  // A background's rates, by line: a line without a result has no rate.
  if (r.background) {
    for (const JobLineResult& l : sp.lines) {
      const auto i = static_cast<std::size_t>(l.line);
      bkgRate_[i] = l.fitted ? static_cast<float>(l.netArea / t) : 0.0f;
      bkgRateError_[i] = l.fitted ? l.netAreaErr / t : 0.0;
      bkgTime_[i] = t;
    }
  }
  for (JobLineResult& l : sp.lines) {
    const auto i = static_cast<std::size_t>(l.line);
    if (sp.efficiencyFile >= 0) {
      l.curveRelUnc = curveRel_[i];
      if (coincidence_[i] > 0) {
        l.coincidence = coincidence_[i];
        l.coincidenceUnc = coincidenceUnc_[i];
      }
      l.coincidenceNote = coincidenceNote_[i];
      if (selfAttenuation_[i] > 0) l.selfAttenuation = selfAttenuation_[i];
    }
    if (sp.decayCorrected) {
      l.decayCorrection = decay_[i];
      l.decayCorrectionUnc = decayUnc_[i];
      l.decayNuclide = decayNuclide_[i];
    }
    if (!l.fitted) continue;
    l.bkgRate = bkgRate_[i];
    l.bkgRateErr = bkgRateError_[i];
    l.bkgTime = bkgTime_[i];
    evaluateActivity(l, t, r.m);
    if (!std::isfinite(l.activity) || !std::isfinite(l.activityErr)) {
      // A number the rows could only show as "Inf" or forty digits.
      fail("az ana-fájl leállt: " + recordName(res_.jobPath, r.line, r.keyword) + ": a(z) " +
           std::to_string(l.line) + ". vonal aktivitása nem ábrázolható (a mérési idő, a tömeg " +
           "vagy a hatásfok túl kicsi)");
      clearFitResults(s_);
      return false;
    }
  }

  t0 = Clock::now();
  const bool written = writeRows(sp);
  res_.timings.write += secondsSince(t0);
  // Every spectrum starts with no results.
  clearFitResults(s_);
  res_.spectra.push_back(std::move(sp));
  if (!written) {
    failedWrite();
    return false;
  }
  if (opt_.onSpectrum) opt_.onSpectrum(res_.spectra.back(), spectrumIndex_, res_.spectrumTotal);
  return true;
}

// A window of ten sigmas each side of the line's channel, as the peak
// commands place it; the batch driver fits it and, in modes 0 and 1, stores
// the result. Each line's result is kept with its line.
void JobRun::fitLines(JobSpectrumResult& sp) {
  const int n = std::clamp<int>(s_.lineCount, 0, kMaxJobLines);
  s_.windowIndex = 0;
  s_.peakCalMode = 0;
  s_.windowCount = static_cast<std::int16_t>(n);
  for (int i = 1; i <= n; ++i) s_.fitWindows[static_cast<std::size_t>(i)].energy = s_.lineEnergy[i];

  for (int i = 1; i <= n; ++i) {
    JobLineResult l;
    l.line = i;
    l.energy = s_.lineEnergy[i];
    l.efficiency = s_.lineEfficiency[i];
    l.yield = s_.lineYield[i];
    l.attempted = true;

    const double E = s_.lineEnergy[i];
    const float ch = channelOfEnergy(s_, E);
    const double c = Int(ch);
    const double sg = sigmaAt(s_, E) / (s_.aa + 2 * s_.cc * c);
    const double lo = Int(c - 10 * sg), hi = Int(c + 10 * sg);
    const std::string label = "manual-" + std::to_string(i);
    s_.cancelFlag = 0;

    const int before = s_.resultCount;
    // A channel that the calibration cannot give, or a window beyond any
    // channel number, is refused as the driver refuses a window.
    if (ch == kNoChannel || !std::isfinite(lo) || !std::isfinite(hi) || lo < -1.0e6 || hi > 1.0e6) {
      s_.ui().message(kWindowRefused, Buttons::Ok);
    } else {
      int wlo = static_cast<int>(lo), whi = static_cast<int>(hi);
      l.lo = wlo;
      l.hi = whi;
      double area = 0, sigma = 0, centroid = 0;
      fitgaussAna(s_, wlo, whi, area, sigma, centroid, label, s_.displayMode);
    }
    if (s_.resultCount == before + 1) {
      const FitResultRecord& rec = s_.fitResults[static_cast<std::size_t>(s_.resultCount)];
      l.fitted = true;
      l.channel = rec[3];
      l.netArea = rec[8];
      l.netAreaErr = rec[9];
      l.sigmaKeV = rec[10];
      const double chd = rec[3];
      l.fittedEnergy = s_.energyOf(chd);
      keepFitDetails(l);
      if (opt_.findMultiplets) findMultiplet(l);
    }
    sp.lines.push_back(l);
    if (s_.cancelFlag == 1) break;
  }
}

// The fit as the report draws and judges it: the widened window, the
// parameters, the background under the net-area region and the counts.
void JobRun::keepFitDetails(JobLineResult& l) {
  l.fitLo = s_.lastFit.lo;
  l.fitHi = s_.lastFit.hi;
  for (std::size_t k = 1; k <= 5; ++k) l.fitPar[k] = s_.fitPar[k];
  l.converged = isConverged(s_.lastFit.status);
  if (l.converged) {
    l.continuum = netAreaOf(s_, s_.lastFit.status).background;
  } else {
    // No peak was found, so every count of the region where the line's net
    // area would be taken (at its nominal channel and width) is continuum:
    // the characteristic limits of an absent line rest on them.
    const double E = l.energy;
    const double c = Int(channelOfEnergy(s_, E));
    const double sg = sigmaAt(s_, E) / (s_.aa + 2 * s_.cc * c);
    const PeakRegion region = netAreaRegion(c, sg);
    double n = 0;
    if (std::isfinite(region.lo) && std::isfinite(region.hi) && region.hi - region.lo < kMaxFitPoints)
      for (double ch = region.lo; ch <= region.hi; ++ch) n += s_.countAt(ch);
    l.continuum = std::max(0.0, n);
  }
  const PeakUncertainty u = peakUncertaintyOf(s_, l.fitLo, l.fitHi);
  if (u.valid) {
    l.areaUnc = u.area;
    l.centroidUnc = u.centroid;
  }
  if (l.fitHi >= l.fitLo && l.fitHi - l.fitLo < kMaxFitPoints) {
    l.counts.reserve(static_cast<std::size_t>(l.fitHi - l.fitLo + 1));
    for (int ch = l.fitLo; ch <= l.fitHi; ++ch) l.counts.push_back(s_.countAt(ch));
  }
}

// The peak search over the fit window, with the job's width function: a
// neighbour close enough to bias the one-peak fit makes a region of two or
// more peaks, fitted together. Without a usable width function (or counts)
// there is no search, and the line keeps its one-peak fit alone.
void JobRun::findMultiplet(JobLineResult& l) {
  const int last = std::min<int>(s_.channelCount, static_cast<int>(s_.spectrumCounts.size()) - 1);
  const int lo = std::max(1, l.fitLo), hi = std::min(last, l.fitHi);
  if (last < 1 || lo >= hi) return;
  PeakSearchOptions opt;
  opt.lo = lo;
  opt.hi = hi;
  opt.width = WidthFunction::fromCalibration(s_);
  const std::span<const std::int32_t> counts(s_.spectrumCounts.data() + 1,
                                             static_cast<std::size_t>(last));
  const PeakSearchResult found = searchPeaks(counts, 1, opt);
  if (!found.ok) return;
  const double c = channelOfEnergy(s_, l.energy);
  const FoundPeak* nearest = nullptr;
  for (const FoundPeak& p : found.peaks)
    if (p.significant && (!nearest || std::fabs(p.centroid - c) < std::fabs(nearest->centroid - c)))
      nearest = &p;
  if (!nearest) return;
  const int peaks = static_cast<int>(std::count_if(
      found.peaks.begin(), found.peaks.end(),
      [&](const FoundPeak& p) { return p.significant && p.region == nearest->region; }));
  if (peaks < 2) return;
  const MultipletResult& region = found.regions[static_cast<std::size_t>(nearest->region)];
  l.multiplet = JobMultiplet{nearest->area,     nearest->areaUnc, nearest->centroid,
                             nearest->centroidUnc, nearest->sigma,  nearest->continuum,
                             peaks,              region.lo,        region.hi};
}

bool JobRun::writeRows(const JobSpectrumResult& sp) {
  return files_.spectrumRows(s_.jobFolder, sp, s_.lineListForm == 1, s_.numberMarks);
}

}  // namespace

JobResult runJob(Session& s, const JobOptions& options) {
  JobRun run(s, options);
  return run.run();
}

namespace form1 {

void fileanal_Click(Session& s) {
  s.chooser.pattern = "*.ana";
  // A selection of another type is no job file.
  const std::string& sel = s.chooser.selectedFile;
  if (sel.size() < 4 || !std::equal(sel.end() - 4, sel.end(), ".ana", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
      }))
    s.chooser.selectedFile.clear();
  s.dialog.enabled = true;
  s.dialog.visible = true;
  s.notify("Dialog");
}

void anahelp_Click(Session& s) { s.ui().message(kAnaHelp, Buttons::Ok); }

void analizis(Session& s) { runJob(s); }

}  // namespace form1

}  // namespace spk
