// The test programs' precompiled header is built with this file's flags; it has no code.
