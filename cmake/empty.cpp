// Keeps a library with no units of its own yet a valid target.
