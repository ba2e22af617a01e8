// Recorded games: the packet file.
#pragma once

// Closes an open packet file and forgets its handle.
void packet_file_close();
