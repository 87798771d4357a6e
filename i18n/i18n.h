// Locale selection and the translation function T.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace ob {

// Translates a message id (the English text) through the bound locale's
// catalogue; returns the id itself when the catalogue has no non-empty entry.
// There is no fallback from one locale to another.
std::string T(std::string_view id);

namespace i18n {

// One row of the table of locales, i18n/locales.txt.
struct Locale {
  std::string_view name;                      // e.g. "ja": what getSupportedLocale returns
  std::string_view catalogue;                 // e.g. "ja_JP.json": its entry in the embedded store
  std::span<const std::string_view> aliases;  // e.g. "zh_TW": other LANG values, compared whole
};

// The rows of i18n/locales.txt, in the order in which getSupportedLocale
// tries them (compiled in when the project is configured).
std::span<const Locale> SupportedLocales();

inline constexpr std::string_view DEFAULT_LOCALE = "en_US";

// A translation function bound to one locale.
using Translator = std::function<std::string(std::string_view)>;

// Binds T to `locale` (loading its catalogue from the embedded store). The
// shell binds "en_US" first, builds the command tree, then binds the locale
// chosen from LANG.
void Bind(std::string_view locale);

// The locale chosen from `lang` (LANG as read at start-up), or from
// `configured` when it is empty; "en_US" when nothing matches. Never fails.
std::string getSupportedLocale(std::string_view lang, std::string_view configured = "");

// Loads the locale's catalogue (its row's: "ja" reads "ja_JP.json"; a name
// that is no row reads "<name>.json") into the translation store, once per
// locale. Error: the store's or the parser's error text.
[[nodiscard]] std::expected<void, std::string> loadFromAsset(std::string_view locale);

// Loads the locale's catalogue and returns the translation bound to it. A
// locale without a catalogue translates every id to itself.
Translator initWithLocale(std::string_view locale);

}  // namespace i18n
}  // namespace ob
