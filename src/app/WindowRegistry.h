#pragma once

// Creates the data module and every window once, in the program's fixed order, and destroys them
// in reverse order. The instances are reached through the global pointers of their units.
void CreateWindows();
void DestroyWindows();
