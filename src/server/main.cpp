// The process entry of the server: prepares the process-wide state, greets the client with "ok"
// and ".", and serves commands from standard input until "quit" or the end of the input.

#include "base/large_stack.h"
#include "base/random_generator.h"
#include "base/settings.h"
#include "scenario/query_composition.h"
#include "server/command_loop.h"
#include "server/server_state.h"
#include "smc/checker_factories.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>

namespace {

ServerState server;

// Registered before anything else, so the model checker and the model are released however the
// process ends.
void releaseAtExit() { server.releaseCurrentModel(); }

// Seeds the system library's generators and the seed counter of RandomGenerator with one seed that
// differs between processes: servers started in the same second, as repetitions of an experiment
// often are, must not replay each other's random streams.
void seedRandomGenerators() {
  const uint32_t seed = freshRandomSeed();
  srand48(static_cast<long>(seed));
  srandom(seed);
  setRandomSeed(seed);
}

// The sanitizer build checks every piece of code the compiler makes, so that its end-to-end runs
// find a stack fault of compiled code where it is made; a release server does not pay for it.
#ifdef KORVEL_VERIFY_BYTECODE
constexpr bool kVerifyBytecode = true;
#else
constexpr bool kVerifyBytecode = false;
#endif

// The one place that reads the environment: every switch the library knows, once, before anything
// else runs.
void readEnvironment() {
  base::Settings read = base::readSettings([](const char* name) { return std::getenv(name); });
  read.verifyBytecode = kVerifyBytecode;
  base::useSettings(read);
  server.oldSyntax = base::settings().oldSyntax;
}

}  // namespace

int main() {
  readEnvironment();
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
