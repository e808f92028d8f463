# Sources of this area (paths relative to client/core/).
set(REGISTRATION_SOURCES)
