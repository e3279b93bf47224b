// The check made before edited values are sent to a drive: the connected
// drive must run the project's software version, and a drive of another model
// gets the values only after two questions.
#pragma once

// Goes online silently when offline, reads the connected drive's software
// version and model and compares them with the project's. True when the
// values may be sent. `mode`: the caller's mode (the parameter group editor
// passes 1).
bool Transmit_CheckDriveMatchesProject(int mode);

// Loads the communication settings into the set-up window without showing it
// and opens the channel. True when the program is online afterwards.
bool Serial_GoOnlineSilently();
