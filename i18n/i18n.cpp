// Locale selection from LANG, the translation store and T.
#include "i18n/i18n.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "i18n/catalogue.h"
#include "i18n/resources.h"

namespace ob {
namespace i18n {
namespace {

std::map<std::string, Catalogue, std::less<>>& Store() {
  static std::map<std::string, Catalogue, std::less<>> store;
  return store;
}

Translator& Bound() {
  static Translator bound;
  return bound;
}

std::string AssetName(std::string_view locale) {
  for (const Locale& row : SupportedLocales()) {
    if (row.name == locale) return std::string(row.catalogue);
  }
  return std::string(locale) + ".json";
}

std::string Translate(const Catalogue* catalogue, std::string_view id) {
  if (catalogue != nullptr) {
    auto it = std::lower_bound(catalogue->begin(), catalogue->end(), id,
                               [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (it != catalogue->end() && it->first == id) return it->second;
  }
  return std::string(id);
}

bool Matches(std::string_view name, std::string_view locale) {
  if (name == locale) return true;
  if (locale.size() == 2 && name.size() >= 2) return name.substr(0, 2) == locale;
  if (locale.size() == 5 && name.size() >= 6) return name.substr(0, 5) == locale;
  return false;
}

// The supported locale `name` selects by prefix or, failing every prefix, as
// an alias (names such as "zh_TW" that reach no locale by prefix).
std::optional<std::string_view> Choose(std::string_view name) {
  for (const Locale& row : SupportedLocales()) {
    if (Matches(name, row.name)) return row.name;
  }
  for (const Locale& row : SupportedLocales()) {
    for (std::string_view alias : row.aliases) {
      if (name == alias) return row.name;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string getSupportedLocale(std::string_view lang, std::string_view configured) {
  std::string name(lang);
  if (name.empty()) name = configured;
  if (name.empty()) return std::string(DEFAULT_LOCALE);
  if (auto dash = name.find('-'); dash != std::string::npos) name[dash] = '_';
  if (auto locale = Choose(name)) return std::string(*locale);
  // The usual LANG values carry a codeset or modifier ("zh_TW.UTF-8",
  // "sr_RS@latin"); the language and region before it still choose.
  if (auto cut = name.find_first_of(".@"); cut != std::string::npos) {
    if (auto locale = Choose(std::string_view(name).substr(0, cut))) return std::string(*locale);
  }
  return std::string(DEFAULT_LOCALE);
}

std::expected<void, std::string> loadFromAsset(std::string_view locale) {
  if (Store().contains(locale)) return {};  // each catalogue is parsed once per process
  const std::string name = AssetName(locale);
  if (TranslatesNothing(name)) {  // every message shows as it is: nothing to unpack
    Store().emplace(std::string(locale), Catalogue{});
    return {};
  }
  auto bytes = Asset(name);
  if (!bytes) return std::unexpected(bytes.error());
  auto catalogue = ParseCatalogue(name, *bytes);
  if (!catalogue) return std::unexpected(catalogue.error());
  Store().emplace(std::string(locale), std::move(*catalogue));
  return {};
}

Translator initWithLocale(std::string_view locale) {
  // Every locale getSupportedLocale returns has a catalogue; any other locale
  // simply has nothing to translate with.
  const Catalogue* catalogue = nullptr;
  if (loadFromAsset(locale)) {
    auto it = Store().find(locale);
    if (it != Store().end()) catalogue = &it->second;  // map nodes never move
  }
  return [catalogue](std::string_view id) { return Translate(catalogue, id); };
}

void Bind(std::string_view locale) { Bound() = initWithLocale(locale); }

}  // namespace i18n

std::string T(std::string_view id) {
  const auto& bound = i18n::Bound();
  return bound ? bound(id) : std::string(id);
}

}  // namespace ob
