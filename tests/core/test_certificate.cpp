// Certificate files: the two IAEA 2002 certificates, the file form's
// liberties (comments, a byte order mark, CRLF, letter case) and every
// refusal naming its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/nuclide/certificate.h"

namespace spk {
namespace {

namespace fs = std::filesystem;

const std::string kIaea2002 = std::string(SPEKTRUM_SHARED_DATA) + "/../iaea2002/";

// 2002-11-01T12:00:00-05:00 is 17:00 UTC: 11992 days after 1970-01-01 and 17 hours.
constexpr double kMaricReference = 11992.0 * 86400 + 17 * 3600;

TEST(Certificate, ReadsTheIaea2002Certificates) {
  if (!fs::exists(kIaea2002 + "maric.cert")) GTEST_SKIP() << "no IAEA 2002 data";
  const CertificateOutcome c = readCertificateFile(kIaea2002 + "maric.cert", builtinNuclideLibrary());
  ASSERT_TRUE(c.ok) << c.why;
  EXPECT_EQ(c.certificate.reference.utc, kMaricReference);
  EXPECT_EQ(c.certificate.reference.offsetMinutes, -300);
  ASSERT_EQ(c.certificate.activities.size(), 11u);
  EXPECT_EQ(c.certificate.activities.front().nuclide, "Am-241");
  const CertifiedActivity* cs = c.certificate.find("Cs-137");
  ASSERT_NE(cs, nullptr);
  EXPECT_EQ(cs->activity, 1106);
  EXPECT_EQ(cs->relUncPercent, 1.6);
  EXPECT_EQ(cs->line, 8u);

  const CertificateOutcome t = readCertificateFile(kIaea2002 + "marit.cert", builtinNuclideLibrary());
  ASSERT_TRUE(t.ok) << t.why;
  EXPECT_EQ(t.certificate.reference.utc, kMaricReference);
  ASSERT_EQ(t.certificate.activities.size(), 5u);
  EXPECT_EQ(t.certificate.find("eu-152")->activity, 3739);
}

TEST(Certificate, AcceptsCommentsByteOrderMarkCrlfAndLetterCase) {
  const CertificateOutcome c = parseCertificate(
      "\xEF\xBB\xBF# source 17, résine\r\n"
      "\r\n"
      "reference 2026-01-31T23:30:00+01:00   # CET\r\n"
      "CS-137 1.5e3 2   # from the supplier\r\n"
      "pa-234m 10 0\r\n",
      builtinNuclideLibrary());
  ASSERT_TRUE(c.ok) << c.why;
  EXPECT_EQ(c.certificate.reference.utc, 20484.0 * 86400 + 22.5 * 3600);
  ASSERT_EQ(c.certificate.activities.size(), 2u);
  EXPECT_EQ(c.certificate.activities[0].nuclide, "Cs-137");
  EXPECT_EQ(c.certificate.activities[0].activity, 1500);
  EXPECT_EQ(c.certificate.activities[0].line, 4u);
  EXPECT_EQ(c.certificate.activities[1].nuclide, "Pa-234m");
  EXPECT_EQ(c.certificate.activities[1].relUncPercent, 0);
}

TEST(Certificate, RefusesFaultsNamingTheLine) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"# no reference\nCs-137 100 1\n", "2. sor: a nuklidok előtt a reference sornak kell állnia"},
      {"Cs-137 100 1\n", "1. sor: a nuklidok előtt a reference sornak kell állnia"},
      {"reference 2002-11-01T12:00:00-05:00\n", "a tanúsítványban nincs nuklid"},
      {"# only a comment\n", "a tanúsítványban nincs reference sor"},
      {"reference 2002-11-01T12:00:00-05:00\nXx-99 100 1\n", "2. sor: ismeretlen nuklid: Xx-99"},
      {"reference 2002-11-01T12:00:00-05:00\nCs-137 1OO 1\n", "2. sor: hibás aktivitás: 1OO"},
      {"reference 2002-11-01T12:00:00-05:00\nCs-137 0 1\n", "2. sor: aktivitás nem pozitív: 0"},
      {"reference 2002-11-01T12:00:00-05:00\nCs-137 -5 1\n", "2. sor: aktivitás nem pozitív: -5"},
      {"reference 2002-11-01T12:00:00-05:00\nCs-137 100 1,6\n", "2. sor: hibás relatív bizonytalanság: 1,6"},
      {"reference 2002-11-01T12:00:00-05:00\nCs-137 100 -1\n",
       "2. sor: relatív bizonytalanság nem lehet negatív: -1"},
      {"reference 2002-11-01T12:00:00-05:00\nCs-137 100\n", "2. sor: a sor formája: nuklid, aktivitás"},
      {"reference 2002-11-01T12:00:00-05:00\nCs-137 100 1 Bq\n", "2. sor: a sor formája"},
      {"reference 2002-11-01T12:00:00-05:00\nCs-137 100 1\n\ncs-137 5 1\n",
       "4. sor: a nuklid már szerepelt: Cs-137 (2. sor)"},
      {"reference 2002-11-01T12:00:00\nCs-137 100 1\n", "1. sor: a referenciaidőből hiányzik az időzóna"},
      {"reference 2002-11-31T12:00:00+01:00\nCs-137 100 1\n", "1. sor: hibás referenciaidő: 2002-11-31"},
      {"reference 2002-11-01 12:00:00+01:00\nCs-137 100 1\n", "1. sor: a reference sor formája"},
      {"reference 2002-11-01T12:00:00+01:00\nreference 2002-11-02T12:00:00+01:00\nCs-137 100 1\n",
       "2. sor: második reference sor (az első: 1. sor)"},
  };
  for (const Case& c : cases) {
    const CertificateOutcome r = parseCertificate(c.text, builtinNuclideLibrary());
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.why.rfind(c.why, 0), 0u) << c.text << "\n -> " << r.why;
  }
}

TEST(Certificate, AFileThatCannotBeReadIsNamed) {
  const std::string missing = (fs::temp_directory_path() / "spk_no_such_certificate.cert").string();
  ASSERT_FALSE(fs::exists(missing));
  const CertificateOutcome r = readCertificateFile(missing, builtinNuclideLibrary());
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.why.empty());
}

}  // namespace
}  // namespace spk
