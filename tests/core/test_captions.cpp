// The seven caption tables and the file chooser's extension labels.
#include <gtest/gtest.h>

#include "core/i18n/captions.h"

namespace spk {
namespace {

TEST(Captions, SpotChecks) {
  EXPECT_EQ(captionsOf(1)[30], "Valóban vége?");
  EXPECT_EQ(captionsOf(1)[4], "lineáris paraméterek megadása ");  // keeps its trailing blank
  EXPECT_EQ(captionsOf(1)[29], "köv");
  EXPECT_EQ(captionsOf(2)[23], "Analysis of spectra");
  EXPECT_EQ(captionsOf(2)[29], "next");
  EXPECT_EQ(captionsOf(5)[30], "?Realmente terminar?");  // plain question mark
  EXPECT_EQ(captionsOf(6)[11], "Yey152");
  EXPECT_EQ(captionsOf(7)[31], "Lugha");
  EXPECT_EQ(captionsOf(3)[2], "Arquivo para comparaçao");
}

TEST(Captions, ExtensionLabelsEndWithColonAndBlank) {
  for (int lang = 1; lang <= kLanguages; ++lang) {
    const std::string& l = extensionsLabelOf(lang);
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l.substr(l.size() - 2), ": ") << lang;
  }
  EXPECT_EQ(extensionsLabelOf(1), "Keresett fájlok: ");
  EXPECT_EQ(extensionsLabelOf(6), "Rasshireniya faylov: ");
}

TEST(Captions, OutOfRangeLanguageFallsBackToHungarian) {
  EXPECT_EQ(captionsOf(0)[30], "Valóban vége?");
  EXPECT_EQ(extensionsLabelOf(11), "Keresett fájlok: ");
}

}  // namespace
}  // namespace spk
