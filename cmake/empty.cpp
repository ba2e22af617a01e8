// Stands in for a directory whose modules are still to come.
