/*
 * Pairs a FailureKind with finished text, so that a handler only has to wrap the result in
 * std::unexpected and return it.
 */
#include "commands/failure.h"

#include "client/escape.h"
#include "client/reason.h"
#include "client/request.h"
#include "i18n/i18n.h"
#include "util/format.h"

namespace ob {

Failure InputFailure(std::string text) { return Failure{FailureKind::kInput, std::move(text)}; }

Failure ReportedFailure(FailureKind kind) { return Failure{kind, {}}; }

Failure RequestFailure(const RequestError& error) {
  switch (error.kind) {
    // Made from what the user typed or the environment gave: the endpoint,
    // an identifier, a path sent as a header.
    case RequestError::Kind::kBadAddress:
    case RequestError::Kind::kNotSent:
      return Failure{FailureKind::kInput, error.text};
    case RequestError::Kind::kTooLarge:
      return Failure{FailureKind::kService, error.text};
    // These two kinds break out to the network return below the switch, which also gives a result
    // for a kind that no case names.
    case RequestError::Kind::kExchange:
    case RequestError::Kind::kBody:
      break;
  }
  return Failure{FailureKind::kNetwork, error.text};
}

Failure StatusFailure(long status) {
  return Failure{FailureKind::kService, Fill(T("Failed: %s"), {ReasonPhrase(status)})};
}

Failure ReasonFailure(long status) { return Failure{FailureKind::kService, std::string(ReasonPhrase(status))}; }

Failure BodyFailure(std::string_view body) {
  // Only the body is escaped, before Fill puts it into the translated text, so the translation
  // itself reaches the terminal unchanged.
  return Failure{FailureKind::kService, Fill(T("Failed: %s"), {EscapeServiceText(body)})};
}

}  // namespace ob
