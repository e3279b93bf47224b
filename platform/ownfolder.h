// The program's own folders (settings, data, the private temporary folder,
// downloaded updates) are the user's alone from their creation on, whatever
// the umask says: every folder of the path that is missing is created with the
// owner's permissions only (rwx------), as the per-user base folders that
// hold them are meant to be. Folders that are already there are left as they
// are. Files the user places are not made here: they follow the umask.
#pragma once

#include <QString>

// False, with the system's reason in why (when given), when the path could not
// be made a folder.
bool OwnFolder_Make(const QString &path, QString *why = nullptr);
