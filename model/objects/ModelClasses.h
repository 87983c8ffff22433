#pragma once
// Registration of the model's classes with the class library, so that
// archives can create them by name.

/// References the run-time class record of every model class, which links
/// each one into the program and so registers it. Readers of project graphs
/// call it once before reading; calling it again does nothing more.
void RegisterModelClasses();
