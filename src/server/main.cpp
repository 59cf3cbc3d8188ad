// The process entry of the server: prepares the process-wide state, greets the client with "ok"
// and ".", and serves commands from standard input until "quit" or the end of the input.

#include "base/large_stack.h"
#include "base/random_generator.h"
#include "scenario/query_composition.h"
#include "server/command_loop.h"
#include "server/server_state.h"
#include "smc/checker_factories.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>

namespace {

ServerState server;

// Registered before anything else, so the model checker and the model are released however the
// process ends.
void releaseAtExit() { server.releaseCurrentModel(); }

// Seeds the system library's generators and the seed counter of RandomGenerator with the current
// time in whole seconds.
void seedRandomGenerators() {
  const std::time_t now = std::time(nullptr);
  const auto low32 = static_cast<uint32_t>(now);
  srand48(static_cast<long>(now));
  srandom(low32);
  setRandomSeed(low32);
}

}  // namespace

int main() {
  server.oldSyntax = std::getenv("KORVEL_OLD_SYNTAX") != nullptr;
  createProcessWideTables();
  installSmcCheckers();
  scenario::installScenarioComposition();
  std::atexit(releaseAtExit);
  seedRandomGenerators();
  // The option record already holds its start values, the statistical ones included.
  std::cout << "ok\n.\n";
  std::cout.flush();
  Session session{std::cin, std::cout, server};
  // The commands are served on a stack deep enough for the deepest expression a model may hold;
  // the model is released there too, since freeing a deep expression recurses as deeply. This
  // thread only waits.
  int status = 1;
  base::runOnLargeStack([&] {
    status = runCommandLoop(session);
    server.releaseCurrentModel();
  });
  return status;
}
