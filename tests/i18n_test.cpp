// Locale selection from LANG and translation through the bound catalogue.
#include "i18n/i18n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(GetSupportedLocale, ChoosesFromLang) {
  struct Case {
    const char* lang;  // "": unset or empty
    const char* want;
  };
  const Case kCases[] = {
      {"", "en_US"},
      {"de_DE.UTF-8", "de"},
      {"de-CH", "de"},
      {"de", "de"},
      {"es-419", "es"},
      {"fr_CA", "fr"},
      {"it_IT", "it"},
      {"ja_JP.UTF-8", "ja"},
      {"ko_KR.UTF-8", "ko"},
      {"pt_BR.UTF-8", "pt_BR"},
      {"pt-BR", "pt_BR"},
      {"pt_BR", "pt_BR"},  // five characters: only the whole name matches
      {"pt_PT", "en_US"},
      {"pt", "en_US"},
      {"zh_CN", "zh_Hans"},
      {"zh-cn", "zh_Hans"},
      {"zh_SG", "zh_Hans"},
      {"zh_sg", "zh_Hans"},
      {"zh_TW", "zh_Hant"},
      {"zh-HK", "zh_Hant"},
      {"zh_hk", "zh_Hant"},
      // A codeset or modifier is set aside when the whole name matches nothing.
      {"zh_CN.UTF-8", "zh_Hans"},
      {"zh_CN.GB18030", "zh_Hans"},
      {"zh_TW.UTF-8", "zh_Hant"},
      {"zh-HK.UTF-8", "zh_Hant"},
      {"zh_SG@x.y", "zh_Hans"},  // cut at the first of "." and "@"
      {"de_DE.UTF-8@euro", "de"},
      {"zh_Hant.UTF-8", "zh_Hant"},
      {"pt_PT.UTF-8", "en_US"},
      {"C.UTF-8", "en_US"},
      {".UTF-8", "en_US"},
      {"zh_TW_x.UTF-8", "en_US"},  // the rest must still match whole
      {"zh_Hans_CN", "en_US"},
      {"zh-Hans", "zh_Hans"},
      {"zh_Hant", "zh_Hant"},
      {"zh-HK-x", "en_US"},  // only the first "-" is turned into "_"
      {"en_US.UTF-8", "en_US"},
      {"en_GB", "en_US"},
      {"EN_US", "en_US"},
      {"DE", "en_US"},
      {"C", "en_US"},
      {"POSIX", "en_US"},
      {"x", "en_US"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lang);
    EXPECT_EQ(ob::i18n::getSupportedLocale(c.lang), c.want);
  }
}

// Each row of i18n/locales.txt is reached by its own name and aliases, with
// and without a codeset, and its catalogue loads: a row that an earlier one
// takes by prefix, or an alias that a prefix takes first, shows here.
TEST(GetSupportedLocale, ReachesEveryRowOfTheTable) {
  for (const auto& locale : ob::i18n::SupportedLocales()) {
    SCOPED_TRACE(std::string(locale.name));
    std::vector<std::string> names = {std::string(locale.name)};
    names.insert(names.end(), locale.aliases.begin(), locale.aliases.end());
    for (const std::string& name : names) {
      for (const std::string& lang : {name, name + ".UTF-8"}) {
        EXPECT_EQ(ob::i18n::getSupportedLocale(lang), locale.name) << "LANG=" << lang;
      }
    }
    auto loaded = ob::i18n::loadFromAsset(locale.name);
    EXPECT_TRUE(loaded) << loaded.error();
  }
  const auto all = ob::i18n::SupportedLocales();
  EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                          [](const auto& locale) { return locale.name == ob::i18n::DEFAULT_LOCALE; }));
}

TEST(GetSupportedLocale, ConfiguredNameOnlyWhenLangIsEmpty) {
  EXPECT_EQ(ob::i18n::getSupportedLocale("", "fr_CA"), "fr");
  EXPECT_EQ(ob::i18n::getSupportedLocale("ko", "fr_CA"), "ko");
}

TEST(Translate, FollowsTheBoundLocaleWithoutFallback) {
  struct Case {
    const char* locale;
    const char* id;
    const char* want;
  };
  const Case kCases[] = {
      {"de", "Failed: %s", "Fehlgeschlagen: %s"},
      {"de", "No events. \n", "No events. \n"},  // in no catalogue: English everywhere
      {"de", "Validation passed to: %s.json\n", "Validierung erfolgreich, gespeichert in: %s.json\n"},
      {"ja", "Failed: %s", "失敗しました: %s"},  // "ja" reads ja_JP.json
      {"zh_Hant", "Manage sessions", "管理階段作業"},
      {"pt_BR", "Id", "ID"},
      {"en_US", "Validatiton passed!", "Validatiton passed!"},
      {"xx", "Failed: %s", "Failed: %s"},  // no catalogue at all
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.locale) + " / " + c.id);
    ob::i18n::Bind(c.locale);
    EXPECT_EQ(ob::T(c.id), c.want);
  }
  ob::i18n::Bind("en_US");
}

TEST(Translate, BindingTheChosenLocaleReplacesEnglish) {
  // The shell's start-up order: English while the tree is built, then LANG.
  ob::i18n::Bind("en_US");
  const std::string usage = ob::T("Manage sessions");
  ob::i18n::Bind(ob::i18n::getSupportedLocale("fr_FR.UTF-8"));
  EXPECT_EQ(usage, "Manage sessions");
  EXPECT_EQ(ob::T("Manage sessions"), "Gérer les sessions");
  ob::i18n::Bind("en_US");
}

TEST(LoadFromAsset, UnknownLocaleIsAnError) {
  auto loaded = ob::i18n::loadFromAsset("xx");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "Asset xx.json not found");
  EXPECT_TRUE(ob::i18n::loadFromAsset("ja"));
}

}  // namespace
