# The orvek_pg CTest fixture: a private PostgreSQL cluster (initdb on a
# temporary folder, 127.0.0.1, a free port) started before the tests that
# require it (orvek_add_tests ... POSTGRES) and stopped after them, so plain
# `ctest` in a build folder runs the database tests. When PGHOST is already set
# (pg_virtualenv, as scripts/test.sh runs the tests) both steps do nothing and
# the tests use that server.
add_test(NAME orvek_pg_start
  COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/pg_fixture.sh" start "${ORVEK_PG_ENV_FILE}")
add_test(NAME orvek_pg_stop
  COMMAND sh "${PROJECT_SOURCE_DIR}/scripts/pg_fixture.sh" stop "${ORVEK_PG_ENV_FILE}")
set_tests_properties(orvek_pg_start PROPERTIES FIXTURES_SETUP orvek_pg TIMEOUT 120)
set_tests_properties(orvek_pg_stop PROPERTIES FIXTURES_CLEANUP orvek_pg TIMEOUT 120)
