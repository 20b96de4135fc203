#pragma once
// The shared state by name only. A header that declares functions taking a
// Session includes this; the code that reads or writes the state includes
// session.h (or the header of the one part it needs), so a change of the
// state rebuilds only that code.
namespace spk {
class Session;
}  // namespace spk
