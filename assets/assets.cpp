// Holds the compiled-in assets.
