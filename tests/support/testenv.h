#pragma once

#include <QString>

namespace qd70test {

// Points the per-user folders (settings store, data, temporary files) of the
// process at a fresh private folder, so tests never touch the user's own.
void isolateUserFolders();

// The private folder made by isolateUserFolders().
QString testHome();

} // namespace qd70test
