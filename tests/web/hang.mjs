// How long a wait on a browser may last before it counts as a hang. A busy
// machine makes a load or a save take what it takes (a first load on two busy
// cores took over 15 s), so this is not a speed: it only ends a wait that
// would never end.
export const HANG_MS = 5 * 60 * 1000;
