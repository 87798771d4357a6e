// What both profile targets check once a reader accepted a profile: the
// validator runs, and the JSON form it writes reads back to the same document.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "profile/doc.h"
#include "fuzz/check.h"

namespace ob::fuzz {

inline void CheckProfile(const profile::Document& p) {
  (void)profile::Validate(p);
  const std::string json = profile::WriteJson(p);
  Check(nlohmann::json::accept(json), "the JSON form is not JSON");
  auto back = profile::ReadJson(json);
  Check(back.has_value(), "the JSON form does not read back");
  // Bytes that are not UTF-8 are written as the escape "\ufffd" and read
  // back as that character, so the texts may differ; the documents may not.
  const std::string again = profile::WriteJson(*back);
  Check(nlohmann::json::parse(again, nullptr, false) == nlohmann::json::parse(json, nullptr, false),
        "the JSON form changes when read back");
}

}  // namespace ob::fuzz
