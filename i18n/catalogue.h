// A message catalogue as the program reads it: a JSON list of
// {"id", "translation", ...} objects. i18n/embed.cmake applies the same
// rules when it records which catalogues change no message.
#pragma once

#include <algorithm>
#include <exception>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace ob::i18n {

// One locale's entries with a non-empty translation, sorted by id, so that a
// lookup is a binary search without allocation.
using Catalogue = std::vector<std::pair<std::string, std::string>>;

// The catalogue in `bytes`; "<name> is not a message catalogue" (with the
// reader's cause when it has one) otherwise.
[[nodiscard]] inline std::expected<Catalogue, std::string> ParseCatalogue(std::string_view name,
                                                                          const std::string& bytes) {
  const std::string bad = std::string(name) + " is not a message catalogue";
  try {
    auto doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_array()) return std::unexpected(bad);
    Catalogue catalogue;
    catalogue.reserve(doc.size());
    for (auto& element : doc) {
      if (!element.is_object()) return std::unexpected(bad);
      auto id = element.find("id");
      auto translation = element.find("translation");
      if (id == element.end() || !id->is_string() || translation == element.end() ||
          !translation->is_string())
        return std::unexpected(bad);
      auto& text = translation->get_ref<std::string&>();
      if (text.empty()) continue;  // an empty translation shows the id
      catalogue.emplace_back(std::move(id->get_ref<std::string&>()), std::move(text));
    }
    std::stable_sort(catalogue.begin(), catalogue.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return catalogue;
  } catch (const std::exception& e) {
    return std::unexpected(bad + ": " + e.what());
  }
}

}  // namespace ob::i18n
