#include "library/movie/movie.h"

#include "library/dos/files.h"

// Until the movie player exists every movie counts as one that cannot be opened.
int movie_play(const char* name, u16 /*flags*/) {
    (void)ZtFileExists(name);
    return 0;
}
