// How long a wait on a browser may last before it counts as a hang. A busy
// machine makes a start, a load, a click's element, a save or anything a
// test waits for in the page take what it takes (a first load on two busy
// cores took over 15 s), so this is not a speed: it only ends a wait that
// would never end. Every wait on a condition uses it, the drivers' own too;
// only a check that something does not happen keeps a short bound of its own.
export const HANG_MS = 5 * 60 * 1000;
