// Where the sonavia-tourcheck program is, for the checker's child processes
// (the report page's views, the check with another user's rights), which
// start the program again in another mode.
#pragma once

#include <QString>

namespace ToolProgram {

// This program when it is sonavia-tourcheck, else the one built beside it
// (the tests' program links the same code); empty when there is none.
QString path();

} // namespace ToolProgram
