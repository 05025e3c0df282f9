// The one source of the targets that only make precompiled headers for the others.
