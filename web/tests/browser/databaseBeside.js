import { execFileSync } from 'node:child_process'
import { join } from 'node:path'

// Runs SQL on a running program's database from beside it, as another program on the same database
// would; waits out the program's own writes.
export const sqlBeside = (program, statement) =>
  execFileSync('sqlite3', ['-cmd', '.timeout 10000', join(program.home, 'data', 'io.Quillmor.Ruzazoz', 'didadir.sqlite'), statement])
