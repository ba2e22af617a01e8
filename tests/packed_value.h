// v(x) hands a field of a packed record to the test macros as a plain value: they take
// their arguments by reference, and a packed field cannot be bound to one. One definition
// for every test file, since the files of a test program are compiled together in batches.
#pragma once

template <class T> T v(T x) {
    return x;
}
