// The one source of the targets that make the shared precompiled headers (cmake/Project.cmake):
// the headers themselves come in through the compiler's -include option.
