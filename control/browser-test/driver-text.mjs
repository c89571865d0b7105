// The first line of an error's message: what the driver reports for a failure.
export function firstLine(error) {
  return String(error && error.message ? error.message : error).split("\n")[0];
}
