#include "core/nuclide/certificate.h"

#include "core/io/format_text.h"
#include "core/nuclide/record_text.h"
#include "core/session/files.h"

namespace spk {

const CertifiedActivity* Certificate::find(std::string_view nuclide) const {
  for (const CertifiedActivity& a : activities)
    if (records::sameName(a.nuclide, nuclide)) return &a;
  return nullptr;
}

namespace {

CertificateOutcome refused(std::string why) {
  CertificateOutcome out;
  out.why = std::move(why);
  return out;
}

}  // namespace

CertificateOutcome parseCertificate(std::string_view text, const NuclideLibrary& library) {
  CertificateOutcome out;
  Certificate& c = out.certificate;
  bool haveReference = false;
  std::size_t referenceLine = 0;
  for (const records::Record& r : records::recordsOf(text)) {
    const auto& w = r.words;
    const std::string tag = fmt::lineTag(r.line);
    if (w[0] == "reference") {
      if (haveReference)
        return refused(tag + "második reference sor (az első: " + std::to_string(referenceLine + 1) +
                       ". sor)");
      if (w.size() != 2) return refused(tag + "a reference sor formája: reference ÉÉÉÉ-HH-NNTÓÓ:PP:MM±ÓÓ:PP");
      const auto t = parseIsoTime(w[1]);
      if (!t) return refused(tag + "hibás referenciaidő: " + std::string(w[1]));
      if (!t->offsetMinutes)
        return refused(tag + "a referenciaidőből hiányzik az időzóna (±ÓÓ:PP): " + std::string(w[1]));
      c.reference = {utcSeconds(t->wall, *t->offsetMinutes), *t->offsetMinutes, ZoneOrigin::Text};
      haveReference = true;
      referenceLine = r.line;
      continue;
    }
    if (w.size() != 3)
      return refused(tag + "a sor formája: nuklid, aktivitás (Bq), relatív standard bizonytalanság (%)");
    const Nuclide* n = library.find(w[0]);
    if (!n) return refused(tag + "ismeretlen nuklid: " + std::string(w[0]));
    if (!haveReference) return refused(tag + "a nuklidok előtt a reference sornak kell állnia");
    if (const CertifiedActivity* before = c.find(n->name))
      return refused(tag + "a nuklid már szerepelt: " + n->name + " (" +
                     std::to_string(before->line) + ". sor)");
    CertifiedActivity a;
    a.nuclide = n->name;
    a.line = r.line + 1;
    if (auto e = records::positive(w[1], "aktivitás", a.activity); !e.empty()) return refused(tag + e);
    if (auto e = records::nonNegative(w[2], "relatív bizonytalanság", a.relUncPercent); !e.empty())
      return refused(tag + e);
    c.activities.push_back(std::move(a));
  }
  if (!haveReference) return refused("a tanúsítványban nincs reference sor");
  if (c.activities.empty()) return refused("a tanúsítványban nincs nuklid");
  out.ok = true;
  return out;
}

CertificateOutcome readCertificateFile(const std::string& path, const NuclideLibrary& library) {
  std::string text, why;
  if (!readWholeFile(path, text, &why)) return refused(why);
  CertificateOutcome out = parseCertificate(text, library);
  if (!out.ok) out.why = path + ", " + out.why;
  return out;
}

}  // namespace spk
