// The shared library's own translation unit; the entries live in core/bridge.
