// register (administrator): sends a registration file for the upstream
// service named by OB_SERVICE_NAME and echoes the service's answer as
// indented JSON.
#include <ostream>

#include "commands/command.h"
#include "commands/file_io.h"
#include "commands/json_output.h"
#include "commands/service_request.h"
#include "commands/upstream_service.h"
#include "i18n/i18n.h"

namespace ob {

namespace {

// Registers an upstream service from a file and prints what the service answered. The service name
// is checked first, then the file is read, and only then is the request sent, so a missing name or
// unreadable file costs no network call. Each step returns its own failure at once.
Result service_register(Context& ctx) {
  if (auto name = RequireServiceName(ctx); !name) return std::unexpected(name.error());
  auto body = ReadFileFlag(ctx, T("CommandError: You must provide service registration file."),
                           T("Parsing your registration file (%s) error"));
  if (!body) return std::unexpected(std::move(body.error()));

  // ReadAnswer is used with its default status, so an answer other than 200, even 201, is a
  // failure.
  auto answer = ReadAnswer(SendToService(ctx, "POST", "/v3/registration", std::move(*body), ServiceHeader(ctx)));
  if (!answer) return std::unexpected(answer.error());
  // Printed only once the whole answer has been read, so a broken transfer never shows success.
  ctx.out() << T("Success") << "\n";
  WriteEchoedAnswer(ctx, *answer);
  ctx.out() << "\n";
  return {};
}

}  // namespace

std::vector<Command> register_commands() {
  return {Command{.name = "register",
                  .usage = T("Manage Upstream Service registration"),
                  .flags = {Flag{"file, f", T("Specify Upstream Service registration `FILE`(PATH/filename)")}},
                  .handler = service_register}};
}

}  // namespace ob
