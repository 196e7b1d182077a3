#include "PackageModule.h"
#include "PackageReader.h"

// Linked into programs that carry the package reader themselves (the command-line
// tool, the tests, the benchmark): they read packages through it, not the module.
namespace {
const bool kLinked = (UseLinkedPackageReader(keminta_read_package), true);
}
