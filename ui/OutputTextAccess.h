// What screen readers see of the output view: an editable text, its text,
// cursor and selection, read a line or a word at a time.
#pragma once

namespace morbanek {

// Makes assistive technology see every OutputText through the interface
// above; calling it again changes nothing.
void InstallOutputTextAccess();

}  // namespace morbanek
