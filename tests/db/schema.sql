-- Tables the executive general query reads, with every column any of its
-- selects names. The same text loads into PostgreSQL and SQLite.
--
-- Column names here are chosen with the query's bare names in mind (see
-- "What the query expects of the database" in docs/hosts.md):
-- DTA_ENTRADA_SAIDA lives only in
-- FAT_MOVIMENTO_CAPA, TIPO only in FAT_TIPO_TRANSACAO, DTA_FIM_INTERNO only in
-- OFI_ORDEM_SERVICO, and no table has a column ORIGEM. The keys below are the
-- uniqueness the joins and the scalar subqueries rely on.

create table FAT_TIPO_TRANSACAO (
  TIPO_TRANSACAO      varchar(3)  not null primary key,
  DES_TIPO_TRANSACAO  varchar(40) not null,
  TIPO                varchar(1)  not null,   -- 'S' sale, 'E' entry
  SUBTIPO_TRANSACAO   varchar(1)  not null,   -- 'N' normal, 'I' internal, 'D' return
  COD_FIN_NFE         varchar(1)              -- purpose of the electronic invoice
);

create table FAT_MOVIMENTO_CAPA (
  EMPRESA                integer     not null,
  REVENDA                integer     not null,
  NUMERO_NOTA_FISCAL     integer     not null,
  SERIE_NOTA_FISCAL      varchar(3)  not null,
  TIPO_TRANSACAO         varchar(3)  not null references FAT_TIPO_TRANSACAO,
  CONTADOR               integer     not null,
  EMPRESA_ORIGEM         integer     not null,
  REVENDA_ORIGEM         integer     not null,
  DEPARTAMENTO           integer     not null,
  DTA_ENTRADA_SAIDA      date        not null,
  STATUS                 varchar(1)  not null,   -- 'F' finished, 'C' cancelled
  USUARIO                integer     not null,
  CONTATO                integer     not null,
  TIPO_INDUSTRIALIZACAO  varchar(1),
  TIPO_OS                varchar(1),             -- 'F' franchise order
  primary key (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
               TIPO_TRANSACAO, CONTADOR)
);

create table PEC_ITEM_ESTOQUE (
  EMPRESA                integer     not null,
  ITEM_ESTOQUE           integer     not null,
  DES_ITEM_ESTOQUE       varchar(40) not null,
  TIPO_INDUSTRIALIZACAO  varchar(1),
  primary key (EMPRESA, ITEM_ESTOQUE)
);

create table FAT_MOVIMENTO_ITEM (
  EMPRESA                integer        not null,
  REVENDA                integer        not null,
  NUMERO_NOTA_FISCAL     integer        not null,
  SERIE_NOTA_FISCAL      varchar(3)     not null,
  TIPO_TRANSACAO         varchar(3)     not null,
  CONTADOR               integer        not null,
  ITEM                   integer        not null,
  ITEM_ESTOQUE           integer        not null,
  VAL_TOTAL_REAL_ITEM    numeric(17,2)  not null,
  VAL_DESCONTO_FRANQUIA  numeric(17,2),
  VAL_ICMS_RETIDO        numeric(17,2),
  VAL_FRETE              numeric(17,2),
  VAL_IPI                numeric(17,2),
  VAL_EMBALAGEM          numeric(17,2),
  VAL_DESCONTO           numeric(17,2),
  VAL_ICMS               numeric(17,2),
  VAL_PIS                numeric(17,2),
  VAL_COFINS             numeric(17,2),
  VAL_CUSTO_MEDIO        numeric(17,2),
  primary key (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
               TIPO_TRANSACAO, CONTADOR, ITEM),
  foreign key (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
               TIPO_TRANSACAO, CONTADOR) references FAT_MOVIMENTO_CAPA,
  foreign key (EMPRESA, ITEM_ESTOQUE) references PEC_ITEM_ESTOQUE
);

create table VEI_VEICULO (
  EMPRESA                  integer        not null,
  VEICULO                  integer        not null,
  REVENDA_ORIGEM           integer        not null,
  DEPARTAMENTO             integer        not null,
  CHASSI                   varchar(17)    not null,
  DTA_VENDA                date,
  DTA_NOTIFICACAO_CREDITO  date,
  VAL_PRESENTE_VENDA       numeric(17,2),
  primary key (EMPRESA, VEICULO)
);

create table FAT_MOVIMENTO_VEICULO (
  EMPRESA             integer        not null,
  REVENDA             integer        not null,
  NUMERO_NOTA_FISCAL  integer        not null,
  SERIE_NOTA_FISCAL   varchar(3)     not null,
  TIPO_TRANSACAO      varchar(3)     not null,
  CONTADOR            integer        not null,
  ITEM                integer        not null,
  VEICULO             integer        not null,
  VAL_TOTAL           numeric(17,2)  not null,
  VAL_DESCONTO        numeric(17,2),
  primary key (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
               TIPO_TRANSACAO, CONTADOR, ITEM),
  foreign key (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
               TIPO_TRANSACAO, CONTADOR) references FAT_MOVIMENTO_CAPA,
  foreign key (EMPRESA, VEICULO) references VEI_VEICULO
);

create table VEI_FORMULA_LINHA (
  EMPRESA        integer     not null,
  FORMULA        integer     not null,
  LINHA_FORMULA  integer     not null,
  DES_LINHA      varchar(40) not null,
  CUSTO_TOTAL    varchar(1)  not null,   -- '+' adds, '-' subtracts, others count 0
  STATUS         varchar(1)  not null,   -- 'A' active
  primary key (EMPRESA, FORMULA, LINHA_FORMULA)
);

create table VEI_VEICULO_CUSTEIO (
  EMPRESA        integer        not null,
  VEICULO        integer        not null,
  FORMULA        integer        not null,
  LINHA_FORMULA  integer        not null,
  VAL_PRESENTE   numeric(17,2)  not null,
  primary key (EMPRESA, VEICULO, FORMULA, LINHA_FORMULA),
  foreign key (EMPRESA, VEICULO) references VEI_VEICULO,
  foreign key (EMPRESA, FORMULA, LINHA_FORMULA) references VEI_FORMULA_LINHA
);

create table FAT_MOVIMENTO_SERVICO (
  EMPRESA                   integer        not null,
  REVENDA                   integer        not null,
  NUMERO_NOTA_FISCAL        integer        not null,
  SERIE_NOTA_FISCAL         varchar(3)     not null,
  TIPO_TRANSACAO            varchar(3)     not null,
  CONTADOR                  integer        not null,
  ITEM                      integer        not null,
  VAL_NOTA_TOTAL            numeric(17,2)  not null,
  VAL_DESCONTO              numeric(17,2),
  VAL_DESCONTO_FRANQUIA     numeric(17,2),
  VAL_CSLL                  numeric(17,2),
  VAL_PIS_SUBTRIBUTARIA     numeric(17,2),
  VAL_COFINS_SUBTRIBUTARIA  numeric(17,2),
  VAL_ISSQN                 numeric(17,2),
  VAL_PIS                   numeric(17,2),
  VAL_COFINS                numeric(17,2),
  VAL_ICMS                  numeric(17,2),
  primary key (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
               TIPO_TRANSACAO, CONTADOR, ITEM),
  foreign key (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
               TIPO_TRANSACAO, CONTADOR) references FAT_MOVIMENTO_CAPA
);

create table FAT_MOVIMENTO_DESC_LIVRE (
  EMPRESA              integer        not null,
  REVENDA              integer        not null,
  NUMERO_NOTA_FISCAL   integer        not null,
  SERIE_NOTA_FISCAL    varchar(3)     not null,
  TIPO_TRANSACAO       varchar(3)     not null,
  CONTADOR             integer        not null,
  ITEM                 integer        not null,
  DESCRICAO            varchar(60)    not null,
  VAL_TOTAL_NOTA_ITEM  numeric(17,2)  not null,
  VAL_ICMS_RETIDO      numeric(17,2),
  VAL_FRETE            numeric(17,2),
  VAL_IPI              numeric(17,2),
  VAL_EMBALAGEM        numeric(17,2),
  VAL_DESCONTO         numeric(17,2),
  VAL_ISSQN            numeric(17,2),
  VAL_PIS              numeric(17,2),
  VAL_COFINS           numeric(17,2),
  VAL_ICMS             numeric(17,2),
  primary key (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
               TIPO_TRANSACAO, CONTADOR, ITEM),
  foreign key (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL,
               TIPO_TRANSACAO, CONTADOR) references FAT_MOVIMENTO_CAPA
);

-- One row per salesperson; a user is at most one salesperson per branch, so
-- the left join on USUARIO (invoices) or VENDEDOR (workshop) repeats no line.
create table FAT_VENDEDOR (
  EMPRESA     integer     not null,
  REVENDA     integer     not null,
  VENDEDOR    integer     not null,
  USUARIO     integer     not null,
  NOME        varchar(40) not null,
  TIME_VENDA  integer     not null,
  primary key (EMPRESA, REVENDA, VENDEDOR),
  unique (EMPRESA, REVENDA, USUARIO)
);

create table GER_USUARIO_REVENDA (
  USUARIO  integer    not null,
  EMPRESA  integer    not null,
  REVENDA  integer    not null,
  PADRAO   varchar(1) not null,   -- 'S' the user's default branch
  primary key (USUARIO, EMPRESA, REVENDA)
);

create table OFI_CATEGORIA_OS (
  EMPRESA                integer     not null,
  REVENDA                integer     not null,
  CATEGORIA_OS           varchar(3)  not null,
  DES_CATEGORIA_OS       varchar(40) not null,
  TIPO_INDUSTRIALIZACAO  varchar(1),
  primary key (EMPRESA, REVENDA, CATEGORIA_OS)
);

create table OFI_ATENDIMENTO (
  EMPRESA       integer not null,
  REVENDA       integer not null,
  CONTATO       integer not null,
  VENDEDOR      integer not null,
  USUARIO       integer not null,
  DEPARTAMENTO  integer not null,
  primary key (EMPRESA, REVENDA, CONTATO)
);

create table OFI_ORDEM_SERVICO (
  EMPRESA                  integer    not null,
  REVENDA                  integer    not null,
  NRO_OS                   integer    not null,
  CONTATO                  integer    not null,
  CATEGORIA_OS             varchar(3) not null,
  SITUACAO_OS              integer    not null,   -- 7 cancelled
  DTA_FIM_INTERNO          date,
  CONTATO_NFREVISAO_HONDA  integer,               -- CONTATO of its review invoice
  primary key (EMPRESA, REVENDA, NRO_OS),
  foreign key (EMPRESA, REVENDA, CONTATO) references OFI_ATENDIMENTO
);

create table OFI_TIPO_SERVICO (
  EMPRESA           integer     not null,
  REVENDA           integer     not null,
  TIPO_SERVICO      varchar(3)  not null,
  DES_TIPO_SERVICO  varchar(40) not null,
  TIPO_SERVICO_OS   varchar(1)  not null,   -- 'I' internal
  primary key (EMPRESA, REVENDA, TIPO_SERVICO)
);

create table OFI_SERVICO (
  EMPRESA      integer     not null,
  SERVICO      integer     not null,
  DES_SERVICO  varchar(40) not null,
  primary key (EMPRESA, SERVICO)
);

create table OFI_SERVICO_OS (
  EMPRESA       integer        not null,
  REVENDA       integer        not null,
  NRO_OS        integer        not null,
  ITEM          integer        not null,
  TIPO_SERVICO  varchar(3)     not null,
  SERVICO       integer        not null,
  SITUACAO      varchar(1)     not null,   -- 'N' normal, 'C' cancelled
  VAL_SERVICO   numeric(17,2)  not null,
  QUANTIDADE    numeric(9,2)   not null,
  VAL_DESCONTO  numeric(17,2),
  primary key (EMPRESA, REVENDA, NRO_OS, ITEM),
  foreign key (EMPRESA, REVENDA, NRO_OS) references OFI_ORDEM_SERVICO,
  foreign key (EMPRESA, REVENDA, TIPO_SERVICO) references OFI_TIPO_SERVICO,
  foreign key (EMPRESA, SERVICO) references OFI_SERVICO
);
