#pragma once

// The screen-reader interfaces of the system's controls: the string grid reads
// as a table of its cells, the link label as a link, the name box as an
// editable text. The application installs them once at start-up, before any
// control is asked for its interface.
class TAccessibleControls {
public:
    static void Install();
};
