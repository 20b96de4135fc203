#include "core/activity/efficiency_evaluation.h"

#include <algorithm>
#include <filesystem>

#include "core/activity/calibration_check.h"
#include "core/activity/nuclide_lines.h"
#include "core/io/spectrum_import.h"
#include "core/nuclide/certificate.h"
#include "core/session/session.h"
#include "core/session/sha256.h"
#include "core/text/format.h"

namespace spk {

namespace {

// Keeps what the reader says: the last box of a refused read is its reason.
class RecordingUi : public Ui {
 public:
  Answer message(const std::string& text, Buttons b, const std::string&) override {
    said.push_back(text);
    return b == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  std::string input(const std::string&, const std::string&) override { return {}; }
  std::vector<std::string> said;
};

std::string formula(const Calibration& c) {
  return "E = " + generalFormat(c.bb) + " + " + generalFormat(c.aa) + "·c + " + generalFormat(c.cc) + "·c²";
}

std::string digestOf(const std::string& path) {
  FileDigest d;
  return digestFile(path, d) ? d.sha256 : std::string();
}

// What a calibration step said joins the evaluation's messages; false with
// its reason when the refit failed.
bool calibrated(const CalibrationStep& step, EfficiencyEvaluation& e) {
  for (const std::string& m : step.said) e.messages.push_back(m);
  if (!step.ok) e.why = step.why;
  return step.ok;
}

// Reads and calibrates one spectrum; the reason names it by `what`.
bool loadOne(const std::string& path, const std::string& type, const std::optional<std::array<double, 3>>& calib,
             const std::string& what, ChainSpectrum& out, std::string& why) {
  if (!readChainSpectrum(path, type, out, why)) {
    why = what + ": " + why;
    return false;
  }
  const int channels = static_cast<int>(out.spectrum.counts.size()) - 1;
  const ChosenCalibration c = chooseCalibration(calib, out.info, channels);
  switch (c.fault) {
    case CalibrationFault::None: break;
    case CalibrationFault::NotInFile:
      why = what + " (" + out.name + "): a fájlban nincs energiakalibráció; add meg: AA,BB,CC";
      return false;
    case CalibrationFault::Unusable:
      why = what + " (" + out.name + "): " + (calib ? "a megadott" : "a fájl") +
            " energiakalibrációja nem használható (" + formula(c.cal) + "); add meg: AA,BB,CC";
      return false;
  }
  out.spectrum.cal = c.cal;
  out.calibrationSource = c.source;
  return true;
}

}  // namespace

std::vector<double> certificateEnergies(const Certificate& cert, const NuclideLibrary& lib, double minPercent) {
  std::vector<double> e;
  for (const CertifiedActivity& a : cert.activities)
    if (const Nuclide* n = lib.find(a.nuclide))
      for (const EmissionLine& l : n->lines)
        if (l.percent >= minPercent) e.push_back(l.energyKeV);
  return e;
}

CalibrationStep checkOrRecalibrate(ChainSpectrum& s, const std::vector<double>& energies, bool refit,
                                   const std::string& who, const std::string& advice) {
  CalibrationStep out;
  const CalibrationCheck check = checkCalibration(s.spectrum.view(), s.spectrum.cal, energies);
  if (refit) {
    const Recalibration r = recalibrateFrom(check);
    if (!r.ok) {
      out.why = who + ": " + r.why;
      return out;
    }
    s.spectrum.cal.aa = r.aa;
    s.spectrum.cal.bb = r.bb;
    s.spectrum.cal.cc = r.cc;
    s.calibrationSource = "recalibrated";
    out.said.push_back(who + ": az energiakalibráció újraillesztve " + std::to_string(r.peaks) + " vonalból: " +
                       formula(s.spectrum.cal) + " (legnagyobb eltérés " + generalFormat(r.worstResidualKeV) + " keV)");
  } else if (check.off) {
    out.said.push_back(who + ": az erős vonalak csúcsai átlagosan " + generalFormat(check.medianOffsetKeV) +
                       " keV-re vannak onnan, ahová az energiakalibráció teszi őket (több a FWHM felénél, " +
                       generalFormat(check.medianFwhmKeV) + " keV); " + advice);
  }
  out.ok = true;
  return out;
}

EfficiencyFile efficiencyFileOf(const EfficiencyRun& run, const std::string& program, const ChainSpectrum& src,
                                const std::string& certificatePath, const Certificate& certificate,
                                const MeasurementTimes& times, const ChainSpectrum* bg) {
  EfficiencyFile f;
  f.program = program;
  f.e0 = run.curve.e0;
  f.coefficients = run.curve.a;
  f.covariance = run.curve.cov;
  f.chiSquare = run.curve.chiSquare;
  f.dof = run.curve.dof;
  f.energyMin = run.energyMin;
  f.energyMax = run.energyMax;
  for (const EfficiencyPointRecord& p : run.points) {
    // A line that gave no value has none in the file.
    const std::optional<double> none;
    // Named, not by position: the point has grown optional fields (the
    // matrix's, filled in by the matrix correction) between these.
    EfficiencyFilePoint q;
    q.nuclide = p.nuclide;
    q.energy = p.energyKeV;
    q.efficiency = p.measured ? std::optional(p.efficiency) : none;
    q.efficiencyUnc = p.measured ? std::optional(p.efficiencyUnc) : none;
    q.used = p.used;
    q.reason = p.reason;
    q.residual = p.residual;
    q.coincidence = p.coincidence;
    q.coincidenceUnc = p.coincidence ? std::optional(p.coincidenceUnc) : none;
    f.points.push_back(q);
  }
  f.peakToTotal = run.peakToTotal;
  f.spectrum = src.name;
  f.spectrumSha256 = digestOf(src.path);
  f.certificate = std::filesystem::path(certificatePath).filename().string();
  f.certificateSha256 = digestOf(certificatePath);
  if (bg) {
    f.background = bg->name;
    f.backgroundSha256 = digestOf(bg->path);
  }
  const Moment& ref = certificate.reference;
  f.referenceTime = isoText(ref.utc, ref.offsetMinutes);
  f.startTime = isoText(times.start.utc, times.start.offsetMinutes);
  f.zoneNote = zoneNote(times.start);
  f.liveTime = times.liveTime;
  f.realTime = times.realTime;
  f.calibAa = src.spectrum.cal.aa;
  f.calibBb = src.spectrum.cal.bb;
  f.calibCc = src.spectrum.cal.cc;
  f.calibrationSource = src.calibrationSource;
  f.widthSlope = src.spectrum.cal.widthSlope;
  f.widthConst = src.spectrum.cal.widthConst;
  f.widthSource = src.widthSource;
  return f;
}

ChosenCalibration chooseCalibration(const std::optional<std::array<double, 3>>& given, const SpectrumFileInfo& info,
                                    int channels) {
  ChosenCalibration out;
  if (given) {
    out.cal.aa = (*given)[0];
    out.cal.bb = (*given)[1];
    out.cal.cc = (*given)[2];
    out.source = "option";
  } else if (const auto& fc = info.fileCalibration) {
    out.cal.aa = fc->aa;
    out.cal.bb = fc->bb;
    out.cal.cc = fc->cc;
    out.source = "file";
  } else {
    out.fault = CalibrationFault::NotInFile;
    return out;
  }
  const Calibration& c = out.cal;
  const bool rising = channels >= 2 && c.slopeAt(1) > 0 && c.slopeAt(channels) > 0 &&
                      c.energyOf(channels) - c.energyOf(1) > 1;
  if (!rising) {
    out.fault = CalibrationFault::Unusable;
    return out;
  }
  // A first guess of the width for its estimate: two channels.
  out.cal.widthSlope = 0;
  out.cal.widthConst = static_cast<float>(2 * c.slopeAt(channels / 2.0));
  return out;
}

bool readChainSpectrum(const std::string& path, const std::string& type, ChainSpectrum& out, std::string& why) {
  RecordingUi ui;
  Session s(&ui);
  // What the chooser sets before a read, then the read a new name in Text2 starts.
  s.fileType = type.empty() ? spectrumTypeOfName(std::filesystem::path(path).filename().string()) : type;
  const std::filesystem::path p(path);
  std::string folder = p.parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  form1::setText1(s, folder);
  s.form1["Text2"].caption = p.filename().string();
  ui.said.clear();
  if (!form1::adatbeo(s)) {
    why = ui.said.empty() ? std::string("a spektrum nem olvasható") : ui.said.back();
    return false;
  }
  out.path = path;
  out.name = p.filename().string();
  out.info = s.fileInfo;
  out.notes = ui.said;
  const int channels = std::min<int>(s.channelCount, kMaxChannel);
  out.spectrum.counts.assign(s.spectrumCounts.begin(), s.spectrumCounts.begin() + channels + 1);
  out.spectrum.counts[0] = 0;
  return true;
}

EfficiencyEvaluation evaluateEfficiency(const EfficiencyRequest& r) {
  EfficiencyEvaluation e;
  if (r.spectrum.empty()) {
    e.why = "nincs megadva a kalibráló forrás spektruma";
    return e;
  }
  if (r.certificate.empty()) {
    e.why = "nincs megadva a forrás tanúsítványa";
    return e;
  }
  const NuclideLibrary& lib = builtinNuclideLibrary();
  const CertificateOutcome cert = readCertificateFile(r.certificate, lib);
  if (!cert.ok) {
    e.why = std::filesystem::path(r.certificate).filename().string() + ": " + cert.why;
    return e;
  }
  ChainSpectrum src;
  if (!loadOne(r.spectrum, r.type, r.calibration, "spektrum", src, e.why)) return e;
  for (const std::string& n : src.notes) e.messages.push_back(n);
  const MeasurementTimesOutcome times = measurementTimes(src.info, r.times);
  if (!times.ok) {
    e.why = src.name + ": " + times.why;
    return e;
  }
  if (r.width) {
    src.spectrum.cal.widthSlope = static_cast<float>((*r.width)[0]);
    src.spectrum.cal.widthConst = static_cast<float>((*r.width)[1]);
    src.widthSource = "option";
  }
  src.spectrum.liveTime = times.times.liveTime;
  const std::string kAdvice = "illeszd újra vagy adj meg kalibrációt";
  if (!calibrated(checkOrRecalibrate(src, certificateEnergies(cert.certificate, lib, 5), r.recalibrate,
                                     "spektrum (" + src.name + ")", kAdvice),
                  e))
    return e;
  if (!r.width) {
    const WidthEstimate w =
        estimateWidth(src.spectrum.view(), src.spectrum.cal, certificateEnergies(cert.certificate, lib, 0));
    if (!w.ok) {
      e.why = src.name + ": " + w.why;
      return e;
    }
    src.spectrum.cal.widthSlope = static_cast<float>(w.slope);
    src.spectrum.cal.widthConst = static_cast<float>(w.constant);
    src.widthSource = "estimated";
  }

  EfficiencyRunInput in;
  in.library = &lib;
  in.certificate = cert.certificate;
  in.source = src.spectrum;
  in.times = times.times;
  in.degree = r.degree;
  ChainSpectrum bg;
  if (!r.background.empty()) {
    if (!loadOne(r.background, r.type, r.backgroundCalibration, "háttérspektrum", bg, e.why)) return e;
    for (const std::string& n : bg.notes) e.messages.push_back(n);
    if (!bg.info.liveTime || !(*bg.info.liveTime > 0)) {
      e.why = bg.name + ": a háttérspektrumban nincs élő idő";
      return e;
    }
    // The same detector: the source's width function holds for it.
    bg.spectrum.cal.widthSlope = src.spectrum.cal.widthSlope;
    bg.spectrum.cal.widthConst = src.spectrum.cal.widthConst;
    bg.spectrum.liveTime = *bg.info.liveTime;
    if (!calibrated(checkOrRecalibrate(bg, strongLineEnergies(lib, 10), r.recalibrate,
                                       "háttérspektrum (" + bg.name + ")", kAdvice),
                    e))
      return e;
    in.background = bg.spectrum;
  }
  e.run = runEfficiency(in);
  for (const std::string& m : e.run.messages) e.messages.push_back(m);
  if (!e.run.ok) {
    e.why = "nem készült hatásfokgörbe: " + e.run.why;
    return e;
  }

  e.file = efficiencyFileOf(e.run, r.program, src, r.certificate, cert.certificate, times.times,
                            r.background.empty() ? nullptr : &bg);
  e.ok = true;
  return e;
}

}  // namespace spk
