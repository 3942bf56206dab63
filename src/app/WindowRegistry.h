#pragma once

// Creates the data module and every window once, in the program's fixed order, and destroys them
// in reverse order. The instances are reached through the global pointers of their units.
//
// CreateWindows is false, with nothing created, when the data module cannot be made (catalogue
// settings libpq refuses); its message has been shown and the program must not go on.
bool CreateWindows();
void DestroyWindows();
